// The Windows programs, exactly as built, on Wine's own HID stack: the simulated boot loader
// answers on the device end of fake hidraw nodes (umockdev), Wine's bus driver finds the nodes
// through udev and presents them through hidclass, SetupAPI and hid.dll, and update.exe and
// ombrix-update.exe reach them with their own unchanged calls, as on Windows.
//
// One Wine server for the whole run, started inside the testbed's preload so that its device
// host sees the fake nodes; every test plugs nodes with numbers of its own and leaves none.
// The launcher (run_wine_hid.sh) makes the prefix and names the programs in the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "device/reports.h"
#include "cli/controllers/simulated_source.h"
#include "fake_hidraw.h"
#include "shared/sample_firmware.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"
#include "simulated_node.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A run that ends normally takes a few seconds; these bound one that does not.
constexpr std::chrono::milliseconds kRunBound = 60s;
constexpr std::chrono::milliseconds kDialogBound = 150s;

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

struct Programs {
  std::string wine = FromEnvironment("OMBRIX_WINE");
  std::string wineserver = FromEnvironment("OMBRIX_WINESERVER");
  std::string cli = FromEnvironment("OMBRIX_CLI_EXE");
  std::string dialog = FromEnvironment("OMBRIX_DIALOG_EXE");
  std::string driver = FromEnvironment("OMBRIX_DIALOG_DRIVER_EXE");
  std::string keepalive = FromEnvironment("OMBRIX_KEEPALIVE_EXE");
};

// Runs a shell command, its output dropped. Wine's system processes (services, the device
// host, the desktop) inherit the output of the program that starts them and keep it open:
// they must be started here, never by a test's child, whose output the test reads to its end.
int Quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Where the output of Wine's system processes goes: the device host says there why it died,
// when it does, and the run shows it (WineSession::TearDown).
std::filesystem::path SystemLog() { return std::filesystem::path(FromEnvironment("WINEPREFIX")) / "wine-system.log"; }

// Runs a shell command that starts Wine's system processes, their output kept in SystemLog.
int Logged(const std::string& command) {
  return std::system((command + " >>" + Quoted(SystemLog().string()) + " 2>&1").c_str());
}

// The options every node here needs: one report per read, and an unplug told by udev alone.
constexpr SimulatedNode::Options WineNode(const char* port) {
  return {.port = port, .oneReportPerRead = true, .hangUpOnUnplug = false};
}

// A HID interface that is not the boot loader's: it records what reaches it and answers nothing.
class QuietInterface {
 public:
  QuietInterface(FakeHidrawBed& bed, unsigned number, FakeNode node) : m_bed(bed), m_number(number) {
    node.number = number;
    m_added = bed.Add(node);
    if (!m_added) return;
    m_device = std::make_unique<FakeBootLoader>(bed.DeviceEnd(number),
                                                [](const Report&) { return std::optional<Report>(); });
  }
  ~QuietInterface() {
    m_device.reset();
    if (m_added) m_bed.Unplug(m_number, false);
  }
  QuietInterface(const QuietInterface&) = delete;
  QuietInterface& operator=(const QuietInterface&) = delete;

  bool Added() const { return m_added; }
  std::size_t Requests() const { return m_device ? m_device->Requests().size() : 0; }

 private:
  FakeHidrawBed& m_bed;
  unsigned m_number;
  bool m_added = false;
  std::unique_ptr<FakeBootLoader> m_device;
};

// The testbed and the Wine server, for the whole run, and the interfaces that are not boot
// loaders. Those stay from the start to the end: Wine 8 now and then loses a change on its bus
// (a removal that comes while it handles the one before: the device stays presented until the
// next change), and an arrival that comes with such a lost removal can leave the new device
// without its input reports. Only controllers come and go here, and `list` shows each change.
class WineSession : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const std::string* value : {&programs.wine, &programs.wineserver, &programs.cli, &programs.dialog,
                                     &programs.driver, &programs.keepalive})
      ASSERT_FALSE(value->empty()) << "run through run_wine_hid.sh, which names the programs";
    ASSERT_FALSE(FromEnvironment("WINEPREFIX").empty());
    bed = std::make_unique<FakeHidrawBed>();  // sets UMOCKDEV_DIR, which the server inherits
    // The boot interface's decoys: one with its ids on interface 0 (of the USB device on port
    // 1-3, where a controller may be plugged in beside it), and another vendor's interface 2.
    sameIds = Quiet({.vendorId = 0xE7A3, .productId = 0xC3A7, .usbInterface = "00", .port = "1-3"});
    otherVendor = Quiet({.vendorId = 0x1234, .productId = 0xC3A7, .usbInterface = "02", .port = "1-4"});
    ASSERT_TRUE(sameIds->Added() && otherVendor->Added());
    // Under load Wine now and then comes up without its RPC service ("Failed to open RpcSs
    // service"), and its device host then presents nothing: a session is trusted once a probe
    // controller has come and gone, and its server is started again otherwise.
    for (int start = 1;; ++start) {
      ASSERT_EQ(Logged(Quoted(programs.wineserver) + " -p"), 0);
      started = true;
      // The desktop, and the system processes with the device host, which finds the nodes.
      ASSERT_EQ(Logged(Quoted(programs.wine) + " " + Quoted(programs.keepalive) + " &"), 0);
      Quietly(Quoted(programs.wine) + " " + Quoted(programs.cli) + " list");  // they are up
      if (ProbeComesAndGoes()) break;
      ASSERT_LT(start, 3) << "Wine presented no controller in three starts of its server";
      StopServer();
    }
  }
  void TearDown() override {
    if (started) StopServer();
    ShowCrashes();
    sameIds.reset();
    otherVendor.reset();
    nudges.clear();
    bed.reset();
  }

  // Wine's bus driver hears of a node from udev and presents it a moment later, as Windows does
  // with a device just plugged in: a test that runs a program on a controller it has just
  // plugged in waits until `list` shows that many. False when it does not within the bound.
  // When `list` still disagrees after a while, Wine has lost the change (see above): a new
  // change on the bus makes it catch up.
  static bool WaitUntilListed(std::size_t count) {
    const auto start = std::chrono::steady_clock::now();
    auto nextNudge = start + 2s;
    while (std::chrono::steady_clock::now() - start < 15s) {
      ChildProcess child(Windows(programs.cli, {"list", "--json"}));
      const json controllers = json::parse(child.Wait(kRunBound).out, nullptr, false);
      if (controllers.is_array() && controllers.size() == count) return true;
      if (std::chrono::steady_clock::now() > nextNudge) {
        nextNudge = std::chrono::steady_clock::now() + 4s;
        Nudge();
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  static ChildOptions Windows(const std::string& program, const std::vector<std::string>& args) {
    ChildOptions options;
    options.args = {programs.wine, program};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = {{"LC_ALL", "C.UTF-8"}};  // English
    return options;
  }

  // A change on the bus, for Wine to catch up with one it lost: an interface of a third vendor
  // plugged in, and left there.
  static void Nudge() { nudges.push_back(Quiet({.vendorId = 0x5678, .productId = 0x0001, .usbInterface = "00"})); }

  static inline Programs programs;
  static inline std::unique_ptr<FakeHidrawBed> bed;
  static inline NodeNumbers numbers;
  static inline std::unique_ptr<QuietInterface> sameIds;
  static inline std::unique_ptr<QuietInterface> otherVendor;
  static inline std::vector<std::unique_ptr<QuietInterface>> nudges;
  bool started = false;

 private:
  static std::unique_ptr<QuietInterface> Quiet(const FakeNode& node) {
    return std::make_unique<QuietInterface>(*bed, numbers.next++, node);
  }
  // The lines in which Wine tells of a process of its own that crashed: the device host dying
  // is the one thing that stops a controller's answers here without a fault of the programs.
  static void ShowCrashes() {
    std::ifstream log(SystemLog());
    for (std::string line; std::getline(log, line);)
      if (line.find("Unhandled") != std::string::npos || line.find("starting debugger") != std::string::npos)
        std::cerr << "wine-system.log: " << line << "\n";
  }
  void StopServer() { Quietly(Quoted(programs.wineserver) + " -k; " + Quoted(programs.wineserver) + " -w"); }
  static bool ProbeComesAndGoes() {
    sim::SteadyClock clock;
    sim::SimController probe(clock, sim::SimConfig{});
    SimulatedNode node(*bed, probe, numbers, WineNode("1-9"));
    node.Plug();
    const bool came = WaitUntilListed(1);
    node.Unplug();
    return WaitUntilListed(0) && came;
  }
};

const auto* const kSession = ::testing::AddGlobalTestEnvironment(new WineSession);

class WineHid : public ::testing::Test {
 protected:
  WineHid() : m_controller(m_clock, Config()), m_second(m_clock, Config()) {
    m_controller.SetFlash(0, SimulatedFlash(m_controller.Config().flashSize));
    m_second.SetFlash(0, SimulatedFlash(m_second.Config().flashSize, 1));
    std::string folder = FromEnvironment("TMPDIR") + "/image.XXXXXX";
    if (mkdtemp(folder.data()) != nullptr) m_folder = folder;
    m_image = m_folder / "sample.dat";
    EXPECT_EQ(WriteSampleImage(m_image, MakeSampleHeader(kSampleImageVersion, 0, kSampleImageSize, kSampleProductId)),
              "");
  }

  // Every node goes, one at a time, and the test waits until Wine has let each go: the next
  // test starts with no controller attached.
  void TearDown() override {
    while (!m_nodes.empty()) {
      m_nodes.pop_back();
      EXPECT_TRUE(WineSession::WaitUntilListed(m_nodes.size())) << "Wine kept a controller that was unplugged";
    }
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }

  // A controller plugged in on a new node, once Wine presents it.
  SimulatedNode& Plugged(sim::SimController& controller, const char* port, std::size_t listed = 1) {
    SimulatedNode& node = Node(controller, port);
    node.Plug();
    EXPECT_TRUE(WineSession::WaitUntilListed(listed)) << "Wine did not present the node plugged in";
    return node;
  }

  static sim::SimConfig Config() {
    sim::SimConfig config;
    config.version = kSimulatedVersion;
    config.restartDelay = 300ms;
    return config;
  }

  SimulatedNode& Node(sim::SimController& controller, const char* port) {
    m_nodes.push_back(std::make_unique<SimulatedNode>(*WineSession::bed, controller, WineSession::numbers,
                                                      WineNode(port)));
    return *m_nodes.back();
  }

  // ombrix-update.exe with `args`, the nodes kept in step with their controllers till it ends.
  ChildResult RunCli(const std::vector<std::string>& args) {
    ChildProcess child(WineSession::Windows(WineSession::programs.cli, args));
    std::vector<SimulatedNode*> nodes;
    for (const auto& node : m_nodes) nodes.push_back(node.get());
    SimulatedNode::Follow(child, nodes, kRunBound);
    return AsLines(child.Wait(1s));
  }

  // A Windows program's output in text mode ends its lines with "\r\n"; the tests compare lines.
  static ChildResult AsLines(ChildResult result) {
    for (std::string* text : {&result.out, &result.err}) {
      std::string lines;
      for (std::size_t at = 0; at < text->size(); ++at)
        if (text->compare(at, 2, "\r\n") != 0) lines += (*text)[at];
      *text = std::move(lines);
    }
    return result;
  }

  // The image as a Windows user names it: Wine maps the Unix root to Z:.
  std::string WindowsImage() const {
    std::string path = "Z:" + m_image.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  bool HoldsSample(const sim::SimController& controller) const {
    const std::vector<std::uint8_t> flash = controller.Flash();
    const std::vector<std::uint8_t> image = SampleFirmware(kSampleImageSize);
    return std::equal(image.begin(), image.end(), flash.begin());
  }

  sim::SteadyClock m_clock;
  sim::SimController m_controller;
  sim::SimController m_second;
  std::filesystem::path m_folder;
  std::filesystem::path m_image;
  std::vector<std::unique_ptr<SimulatedNode>> m_nodes;
};

// The boot interface is found by its ids and its interface number among a decoy with the same
// ids on interface 0 of the same USB device and another vendor's interface 2 (both attached
// for the whole run); neither decoy is ever written to, in any test. Wine names the interface
// as Windows does and gives its ids through HidD_GetAttributes; it knows no location
// (CM_Get_Parent is a stub).
TEST_F(WineHid, ListFindsTheBootInterfaceAmongOthers) {
  Plugged(m_controller, "1-3");

  const ChildResult listed = RunCli({"list", "--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
  const json controllers = json::parse(listed.out);
  ASSERT_EQ(controllers.size(), 1U) << listed.out;
  const std::string path = controllers[0]["path"];
  EXPECT_EQ(path.rfind(R"(\\?\hid#vid_e7a3&pid_c3a7&mi_02#)", 0), 0U) << path;
  EXPECT_EQ(controllers[0]["version"], "2.30");
  EXPECT_EQ(controllers[0]["supported"], true);
  EXPECT_EQ(controllers[0]["location"], nullptr);
  // The ids as HidD_GetAttributes gives them, and the product id the boot loader reports.
  EXPECT_EQ(controllers[0]["vendorId"], "e7a3");
  EXPECT_EQ(controllers[0]["productId"], "c3a7");
  EXPECT_EQ(controllers[0]["reportedProductId"], "c3be");

  const ChildResult text = RunCli({"list"});
  ASSERT_EQ(text.exitCode, 0) << text.out << text.err;
  EXPECT_NE(text.out.find("* -  " + path + "  usb e7a3:c3a7  reports c3be  version 2.30\n"), std::string::npos)
      << ::testing::PrintToString(text.out);

  EXPECT_EQ(WineSession::sameIds->Requests(), 0U);  // in the whole run
  EXPECT_EQ(WineSession::otherVendor->Requests(), 0U);
}

// A whole update: every block compared, the ones that differ erased and written over
// overlapped I/O on the HID handle, the restart, the node taken away and plugged in again as a
// new device, found again and asked its version.
TEST_F(WineHid, FlashUpdatesThroughTheRestartAndTheReturn) {
  SimulatedNode& node = Plugged(m_controller, "1-1");
  const ChildResult run = RunCli({"flash", "--yes", WindowsImage()});

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Firmware Version:  2.31 and current is 2.30 \n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("rewrote 3 of 16 blocks, 12288 bytes, in "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
  EXPECT_EQ(m_controller.ErasedBlocks(), (std::vector<std::uint32_t>{0x2000, 0x7000, 0xC000}));
  EXPECT_TRUE(HoldsSample(m_controller));
  EXPECT_EQ(m_controller.RestartCount(), 1);
  EXPECT_EQ(node.Plugs(), 2);
}

// An answer that never comes (to a block's comparison) and a request that never arrives (an
// erase): each exchange waits its bound on the overlapped read, cancels it, and sends the
// request again.
TEST_F(WineHid, LostAnswerAndLostRequestAreSentAgain) {
  m_controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = command_code::kCompareBlockCrc, .after = 2});
  m_controller.AddFault({.kind = sim::FaultKind::WriteStaysPending, .command = command_code::kEraseFlash});
  Plugged(m_controller, "1-1");
  const ChildResult run = RunCli({"flash", "--yes", WindowsImage()});

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("phase=not-answering block=3/16 attempt=1 tries=3"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
  EXPECT_TRUE(HoldsSample(m_controller));
  // The comparison reached the boot loader twice; the erase lost on the way, once.
  const auto comparisons = m_controller.Sent(command_code::kCompareBlockCrc);
  ASSERT_GT(comparisons.size(), 3U);
  EXPECT_EQ(comparisons[2], comparisons[3]);
  EXPECT_EQ(m_controller.ErasedBlocks(), (std::vector<std::uint32_t>{0x2000, 0x7000, 0xC000}));
}

// No boot loader attached (Wine's own virtual HID devices are there): exit code 3, and the
// user is told how to put the controller in boot mode and how one shows.
TEST_F(WineHid, NoControllerEndsWithExitCode3) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"flash", "--yes", WindowsImage()}, std::vector<std::string>{"list"}}) {
    const ChildResult run = RunCli(args);
    EXPECT_EQ(run.exitCode, 3) << ::testing::PrintToString(args) << "\n" << run.out << run.err;
  }
  const ChildResult flash = RunCli({"check", WindowsImage()});
  EXPECT_NE(flash.err.find("What happened: No controller in boot mode was found."), std::string::npos)
      << flash.out << flash.err;
  EXPECT_NE(flash.err.find("in the Device Manager on Windows"), std::string::npos) << flash.err;
  EXPECT_EQ(WineSession::sameIds->Requests(), 0U);  // in the whole run
}

// Two boot loaders with the same ids and no location to tell them apart: updating both at
// once could take one for the other after its restart. Refused before anything is sent, with
// the reason and the way to do it one at a time.
TEST_F(WineHid, AllWithTwoControllersWithoutLocationsIsRefused) {
  Plugged(m_controller, "1-1");
  Plugged(m_second, "1-2", 2);
  const ChildResult run = RunCli({"flash", "--all", "--yes", WindowsImage()});

  EXPECT_NE(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("--device"), std::string::npos) << run.err;
  for (const sim::SimController* controller : {&m_controller, &m_second}) {
    EXPECT_EQ(controller->BeginCount(), 0);
    EXPECT_EQ(controller->EraseCount(), 0);
    EXPECT_EQ(controller->RestartCount(), 0);
  }
}

// `flash --wait` registers for the system's device notifications; the controller plugged in
// while it waits ends the wait at once, long before its bound.
TEST_F(WineHid, FlashWaitTakesAControllerPluggedInLater) {
  SimulatedNode& node = Node(m_controller, "1-1");
  ChildProcess child(
      WineSession::Windows(WineSession::programs.cli, {"flash", "--yes", "--wait", "600", WindowsImage()}));
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (child.OutSoFar().find("Waiting up to 600 s") == std::string::npos && !child.Ended() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  node.Plug();
  SimulatedNode::Follow(child, {&node}, kRunBound);
  const ChildResult run = AsLines(child.Wait(1s));

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
  EXPECT_TRUE(HoldsSample(m_controller));
}

// update.exe's whole flow, driven as its user would (wine-hid-dialog-driver.exe): no controller
// at the start, the button enabled on its arrival, the image chosen, the confirmation, the
// result, and the button enabled again once the controller is back from its restart.
TEST_F(WineHid, TheDialogUpdatesAControllerThatArrivesWhileItShows) {
  SimulatedNode& node = Node(m_controller, "1-1");
  ChildProcess driver(
      WineSession::Windows(WineSession::programs.driver, {WineSession::programs.dialog, WindowsImage()}));
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (driver.OutSoFar().find("waiting for a controller: now\n") == std::string::npos && !driver.Ended() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  node.Plug();
  SimulatedNode::Follow(driver, {&node}, kDialogBound);
  const ChildResult run = AsLines(driver.Wait(1s));

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const char* line : {
           "title: Ombrix Update v2.31\n",
           "button: USB Update\n",
           "enabled without a controller: no\n",
           "enabled on arrival: yes\n",
           "confirmation title: Ombrix Update v2.31\n",
           "confirmation: Firmware Version:  2.31 and current is 2.30 \\n\n",
           "result:  update success \\n\n",
           "progress: 100\n",
           "enabled under the result: no\n",
           "enabled again: yes\n",
           "exit code: 0\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in:\n" << run.out << run.err;
  EXPECT_TRUE(HoldsSample(m_controller));
  EXPECT_EQ(node.Plugs(), 2);
}

}  // namespace
}  // namespace ombrix::testing
