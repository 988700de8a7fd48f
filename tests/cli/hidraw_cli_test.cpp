// ombrix-update over hidraw, under umockdev. The program runs as a child process, exactly as
// built, and finds the fake /dev/hidraw nodes this test makes; on the device end of each node
// the simulated boot loader answers, and when it restarts the test takes its node away and
// plugs it in again under a new number, as the kernel does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <functional>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "child_process.h"
#include "shared/sample_firmware.h"
#include "cli/controllers/simulated_source.h"
#include "device/reports.h"
#include "fake_hidraw.h"
#include "simulated_node.h"
#include "manifest/manifest_writer.h"
#include "sim/sim_backend.h"
#include "sim/virtual_clock.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRunBound = 40s;

class CliOverHidraw : public ::testing::Test {
 protected:
  CliOverHidraw() : m_controller(m_clock, Config()) {
    m_controller.SetFlash(0, SimulatedFlash(m_controller.Config().flashSize));
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base != nullptr ? base : "/tmp") + "/ombrix-hidraw-cli.XXXXXX";
    if (mkdtemp(folder.data()) != nullptr) m_folder = folder;
    m_image = m_folder / "sample.dat";
    const FirmwareHeader header =
        MakeSampleHeader(kSampleImageVersion, 0, kSampleImageSize, kSampleProductId);
    EXPECT_EQ(WriteSampleImage(m_image, header), "");
  }
  ~CliOverHidraw() override {
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }

  static sim::SimConfig Config() {
    sim::SimConfig config;
    config.version = kSimulatedVersion;
    config.restartDelay = 300ms;
    return config;
  }

  // `flash --yes` with the sample image, the node kept in step with the controller till it ends.
  ChildResult RunFlash(SimulatedNode& node) {
    ChildProcess child(Program({"flash", "--yes", m_image.string()}));
    node.Follow(child, kRunBound);
    return child.Wait(1s);
  }

  bool FlashHoldsSample() const {
    const std::vector<std::uint8_t> flash = m_controller.Flash();
    return std::equal(flash.begin(), flash.begin() + kSampleImageSize,
                      SampleFirmware(kSampleImageSize).begin());
  }

  static ChildOptions Program(std::vector<std::string> args) {
    ChildOptions options;
    options.args = {OMBRIX_UPDATE_BIN};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
  }

  sim::SteadyClock m_clock;
  sim::SimController m_controller;
  FakeHidrawBed m_bed;
  NodeNumbers m_numbers;
  std::filesystem::path m_folder;
  std::filesystem::path m_image;
};

TEST_F(CliOverHidraw, FlashCompletesAnUpdateThroughTheRestart) {
  SimulatedNode node(m_bed, m_controller, m_numbers);
  node.Plug();
  const ChildResult run = RunFlash(node);

  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Firmware Version:  2.31 and current is 2.30 \n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("progress 100% phase=comparing block=16/16 "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("rewrote 3 of 16 blocks, 12288 bytes, in "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
  // Only the blocks that differed were erased; the flash now holds the image; the controller
  // was found again on its new node.
  EXPECT_EQ(m_controller.ErasedBlocks(), (std::vector<std::uint32_t>{0x2000, 0x7000, 0xC000}));
  EXPECT_TRUE(FlashHoldsSample());
  EXPECT_EQ(m_controller.RestartCount(), 1);
  EXPECT_EQ(node.Plugs(), 2);
}

TEST_F(CliOverHidraw, ListShowsTheNodeAndWhereItIsPluggedIn) {
  SimulatedNode node(m_bed, m_controller, m_numbers);
  node.Plug();
  ChildProcess child(Program({"list", "--json"}));
  node.Follow(child, kRunBound);
  const ChildResult run = child.Wait(1s);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const nlohmann::json listed = nlohmann::json::parse(run.out);
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0]["path"], "/dev/hidraw0");
  EXPECT_EQ(listed[0]["location"], "1-1");  // the USB port the node's device is plugged into
  EXPECT_EQ(listed[0]["version"], "2.30");
  EXPECT_EQ(listed[0]["supported"], true);
}

TEST_F(CliOverHidraw, FlashWaitsForTheControllerToBePluggedIn) {
  SimulatedNode node(m_bed, m_controller, m_numbers);
  m_controller.Unplug();
  // A bound far beyond the test's own: the wait must end on the udev event, not at its bound.
  ChildProcess child(Program({"flash", "--yes", "--wait", "600", m_image.string()}));
  // The program is listening once it says it waits; only then does the controller arrive.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (child.OutSoFar().find("Waiting up to 600 s") == std::string::npos && !child.Ended() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  m_controller.Plug();
  node.Follow(child, kRunBound);
  const ChildResult run = child.Wait(1s);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
}

// A copy of the first comparison's answer arrives with it and waits in the node's queue: taken
// for the answer to the next request, it would put every later exchange one answer behind.
TEST_F(CliOverHidraw, StrayReportBeforeAnAnswerDoesNotStopTheUpdate) {
  m_controller.AddFault({.kind = sim::FaultKind::StrayAnswer, .command = 0xC3});
  SimulatedNode node(m_bed, m_controller, m_numbers);
  node.Plug();
  const ChildResult run = RunFlash(node);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
  EXPECT_EQ(m_controller.ErasedBlocks(), (std::vector<std::uint32_t>{0x2000, 0x7000, 0xC000}));
  EXPECT_TRUE(FlashHoldsSample());
}

// The controller leaves the bus in the middle of writing a block. The run ends, and once it is
// plugged in again a new run completes the update.
// A comparison that stops midway says why, that nothing was written, and what to do next.
TEST_F(CliOverHidraw, CheckStoppedMidwaySaysTheControllerIsAsItWas) {
  const struct {
    sim::FaultKind fault;
    const char* why;
  } cases[] = {{sim::FaultKind::Unplug, "the controller is gone (unplugged?)"},
               {sim::FaultKind::NoAnswer, "the controller did not answer"}};
  for (const auto& c : cases) {
    m_controller.ClearFaults();
    m_controller.Plug();
    m_controller.AddFault({.kind = c.fault, .command = command_code::kCompareBlockCrc, .after = 4, .times = 3});
    SimulatedNode node(m_bed, m_controller, m_numbers);
    node.Plug();
    ChildProcess child(Program({"check", m_image.string()}));
    node.Follow(child, kRunBound);
    const ChildResult run = child.Wait(1s);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(std::string("The comparison stopped at block 4: ") + c.why), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was written"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("run the same check again"), std::string::npos) << run.err;
  }
}

TEST_F(CliOverHidraw, UpdateCutOffMidWriteIsCompletedByTheNextRun) {
  m_controller.AddFault({.kind = sim::FaultKind::Unplug, .command = 3, .after = 45});
  SimulatedNode node(m_bed, m_controller, m_numbers);
  node.Plug();
  const ChildResult first = RunFlash(node);
  EXPECT_EQ(first.exitCode, 1) << first.out << first.err;
  EXPECT_TRUE(m_controller.FlashAtEachEnd().empty());  // never declared complete
  // A node that is gone ends each exchange at once: nothing waits for an answer.
  EXPECT_EQ(first.out.find("not answering"), std::string::npos) << first.out;

  m_controller.ClearFaults();
  m_controller.Plug();
  node.Plug();  // before the program starts, which searches at once
  const ChildResult second = RunFlash(node);
  EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_NE(second.out.find(" update success \n"), std::string::npos) << second.out;
  EXPECT_TRUE(FlashHoldsSample());
}

// A user who may not open the node learns why and what to do, instead of "no controller".
TEST_F(CliOverHidraw, PermissionDeniedSaysHowToGetAccess) {
  // The node is a terminal owned by root (mode 0620): another user is refused as by a hidraw
  // node without the udev rule. Root is needed to run the program as somebody else.
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  SimulatedNode node(m_bed, m_controller, m_numbers);
  node.Plug();
  // The testbed's folder and the image must be readable by that user; the node must not. Both
  // lie in the test process's own folder (TMPDIR), which only its owner may enter.
  using std::filesystem::perms;
  std::filesystem::permissions(std::getenv("TMPDIR"), perms::others_exec, std::filesystem::perm_options::add);
  std::filesystem::permissions(std::getenv("UMOCKDEV_DIR"), perms::group_read | perms::group_exec |
                                                                perms::others_read | perms::others_exec,
                               std::filesystem::perm_options::add);
  // umockdev's preload reaches the testbed's ioctl handler through a socket before it opens.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(std::getenv("UMOCKDEV_DIR")) + "/ioctl"))
    std::filesystem::permissions(entry.path(), perms::others_all, std::filesystem::perm_options::add);
  std::filesystem::permissions(m_folder, perms::others_read | perms::others_exec, std::filesystem::perm_options::add);
  std::filesystem::permissions(m_image, perms::others_read, std::filesystem::perm_options::add);

  // The update's own search, the list, every controller, and the one asked for by its node.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"flash", "--yes", m_image.string()}, std::vector<std::string>{"list"},
        std::vector<std::string>{"check", m_image.string(), "--all"},
        std::vector<std::string>{"flash", "--yes", "--device", "/dev/hidraw0", m_image.string()},
        // waiting does not make it one that opens: said at once, not at the wait's bound
        std::vector<std::string>{"flash", "--yes", "--wait", "3600", m_image.string()}}) {
    ChildOptions options;
    options.args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", OMBRIX_UPDATE_BIN};
    options.args.insert(options.args.end(), command.begin(), command.end());
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    EXPECT_NE(run.err.find("/dev/hidraw0: permission denied"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("packaging/70-ombrix-update.rules"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("run ombrix-update as root"), std::string::npos) << run.err;
    // The advice stands in place of "none found", and of how to put one in boot mode.
    EXPECT_EQ(run.err.find("No controller in boot mode found."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("its maker tells how"), std::string::npos) << run.err;
  }
}

// Two boot loaders with the same ids, at USB ports 1-1 and 1-2.
class TwoOverHidraw : public CliOverHidraw {
 protected:
  TwoOverHidraw() : m_second(m_clock, Config()) {
    m_second.SetFlash(0, SimulatedFlash(m_second.Config().flashSize, 1));
  }
  ChildResult Run(std::vector<std::string> args) {
    SimulatedNode first(m_bed, m_controller, m_numbers, {.port = "1-1"});
    SimulatedNode second(m_bed, m_second, m_numbers, {.port = "1-2"});
    first.Plug();
    second.Plug();
    ChildProcess child(Program(std::move(args)));
    SimulatedNode::Follow(child, {&first, &second}, kRunBound);
    return child.Wait(1s);
  }
  bool HoldsImage(const sim::SimController& controller) const {
    const std::vector<std::uint8_t> flash = controller.Flash();
    const std::vector<std::uint8_t> image = SampleFirmware(kSampleImageSize);
    return std::equal(image.begin(), image.end(), flash.begin());
  }
  sim::SimController m_second;
};

TEST_F(TwoOverHidraw, DeviceTakesTheOneAskedForAndLeavesTheOtherUntouched) {
  const ChildResult run = Run({"flash", "--yes", "--device", "1-2", m_image.string()});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
  EXPECT_TRUE(HoldsImage(m_second));
  EXPECT_EQ(m_second.RestartCount(), 1);
  // The other was not begun, erased, written or restarted (the detection at the end only asks
  // the first controller found for its product id, as the dialog's does).
  EXPECT_EQ(m_controller.BeginCount(), 0);
  EXPECT_EQ(m_controller.EraseCount(), 0);
  EXPECT_EQ(m_controller.RestartCount(), 0);
  EXPECT_TRUE(m_controller.Sent(sim::kVersionRequestCommand).empty());
}

TEST_F(TwoOverHidraw, TheOtherWithTheSameIdsIsNotTakenForTheOneThatRestarted) {
  // The one at 1-1 never comes back; the one at 1-2 already runs the image's version. Taking
  // it for the one updated would report a success for a controller that is gone.
  m_controller.SetRestartBehaviour({.comesBack = false});
  const std::filesystem::path current = m_folder / "current.dat";
  ASSERT_EQ(WriteSampleImage(current, MakeSampleHeader(kSimulatedVersion, 0, kSampleImageSize,
                                                                 kSampleProductId)),
            "");
  const ChildResult run = Run({"flash", "--yes", "--device", "/dev/hidraw0", current.string()});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find(" update error  \n"), std::string::npos) << run.out;
  EXPECT_TRUE(m_second.Sent(sim::kVersionRequestCommand).empty());  // its version was never asked
}

TEST_F(TwoOverHidraw, AllUpdatesBothAndItsJsonCarriesTheSummary) {
  const ChildResult run = Run({"flash", "--all", "--yes", "--json", m_image.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const nlohmann::json summary = nlohmann::json::parse(run.out);
  ASSERT_EQ(summary.size(), 2U);
  EXPECT_EQ(summary[0]["location"], "1-1");
  EXPECT_EQ(summary[0]["path"], "/dev/hidraw0");
  EXPECT_EQ(summary[1]["location"], "1-2");
  for (const nlohmann::json& controller : summary) {
    EXPECT_EQ(controller["outcome"], "success");
    EXPECT_EQ(controller["fromVersion"], "2.30");
    EXPECT_EQ(controller["toVersion"], "2.31");
    EXPECT_EQ(controller["blocksRewritten"], 3);
  }
  EXPECT_TRUE(HoldsImage(m_controller));
  EXPECT_TRUE(HoldsImage(m_second));
}

TEST_F(TwoOverHidraw, OneFailingIsReportedForItWhileTheOtherSucceeds) {
  // Every write at 1-1 is refused: its block fails its attempts; 1-2 goes on regardless.
  m_controller.AddFault({.kind = sim::FaultKind::Refuse, .command = 3u, .times = -1});
  const ChildResult run = Run({"flash", "--all", "--yes", "--json", m_image.string()});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const nlohmann::json summary = nlohmann::json::parse(run.out);
  ASSERT_EQ(summary.size(), 2U);
  EXPECT_EQ(summary[0]["succeeded"], false);
  EXPECT_EQ(summary[0]["toVersion"], nullptr);
  EXPECT_EQ(summary[1]["outcome"], "success");
  EXPECT_EQ(m_controller.RestartCount(), 0);
  EXPECT_TRUE(HoldsImage(m_second));
}

// --manifest over hidraw: the entry for the product id the controller reports is chosen, and an
// image that is not the entry's never reaches the flash.
class ManifestOverHidraw : public CliOverHidraw {
 protected:
  // A manifest beside the sample image naming it for `productId`, with the image's digest or,
  // when `digestOf` is given, that file's.
  std::filesystem::path Publish(std::uint32_t productId, const std::vector<std::uint8_t>& digestOf = {}) {
    std::ifstream in(m_image, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ManifestEntry entry{.productId = productId, .version = kSampleImageVersion, .beta = 0,
                        .file = m_image.filename().string(), .sha256 = Sha256Of(digestOf.empty() ? bytes : digestOf),
                        .notes = {}};
    const std::filesystem::path manifest = m_folder / "manifest.json";
    std::ofstream(manifest) << PutManifestEntry("", entry).json;
    return manifest;
  }

  ChildResult Run(const std::filesystem::path& manifest) {
    if (!m_node) {
      // One node for the whole test: the fake bed cannot give a number to a second one.
      m_node = std::make_unique<SimulatedNode>(m_bed, m_controller, m_numbers);
      m_node->Plug();
    }
    ChildProcess child(Program({"flash", "--yes", "--manifest", manifest.string()}));
    m_node->Follow(child, kRunBound);
    return child.Wait(1s);
  }

  std::unique_ptr<SimulatedNode> m_node;
};

TEST_F(ManifestOverHidraw, TheEntryForTheControllerIsInstalled) {
  const ChildResult run = Run(Publish(kSampleProductId));
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
  EXPECT_TRUE(FlashHoldsSample());
}

TEST_F(ManifestOverHidraw, NothingIsWrittenForAnImageOrManifestThatDoesNotMatch) {
  const struct {
    std::uint32_t productId;
    std::vector<std::uint8_t> digestOf;
  } cases[] = {{kSampleProductId, {1, 2, 3}}, {0x1234, {}}};  // another file's digest; another product only
  for (const auto& c : cases) {
    const ChildResult run = Run(Publish(c.productId, c.digestOf));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_TRUE(m_controller.ErasedBlocks().empty());
    EXPECT_EQ(m_controller.RestartCount(), 0);
  }
}

// The station over hidraw, with udev's events: the controller at 1-1 is updated once, left alone
// after it came back from its restart and while it stays, and updated again once it has been
// unplugged and plugged in again at the same port.
TEST_F(CliOverHidraw, StationTellsAControllerByItsPlaceAcrossRestartAndReplug) {
  SimulatedNode node(m_bed, m_controller, m_numbers);
  node.Plug();
  ChildProcess child(Program({"flash", "--watch", "--yes", "--json", "--count", "2", m_image.string()}));
  const auto lines = [&child] {
    const std::string out = child.OutSoFar();
    return std::count(out.begin(), out.end(), '\n');
  };
  node.Follow(child, kRunBound, [&] { return lines() >= 1; });
  // Back from its restart and still there: a second look changes nothing.
  node.Follow(child, 1500ms);
  EXPECT_EQ(m_controller.BeginCount(), 1);

  node.Unplug();
  m_controller.Unplug();
  std::this_thread::sleep_for(300ms);
  m_controller.SetFlash(0, SimulatedFlash(m_controller.Config().flashSize));
  m_controller.Plug();
  node.Follow(child, kRunBound);
  const ChildResult run = child.Wait(1s);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(m_controller.BeginCount(), 2);
  std::istringstream records(run.out);
  int count = 0;
  for (std::string line; std::getline(records, line); ++count) {
    const nlohmann::json record = nlohmann::json::parse(line);
    EXPECT_EQ(record["location"], "1-1");
    EXPECT_EQ(record["succeeded"], true);
  }
  EXPECT_EQ(count, 2);
}

// Unplugged in the middle of writing a block: a failed record under its location, not retried.
TEST_F(CliOverHidraw, StationReportsAControllerGoneMidUpdateAsFailed) {
  m_controller.AddFault({.kind = sim::FaultKind::Unplug, .command = 3, .after = 45});
  SimulatedNode node(m_bed, m_controller, m_numbers);
  node.Plug();
  ChildProcess child(Program({"flash", "--watch", "--yes", "--json", "--count", "1", m_image.string()}));
  node.Follow(child, kRunBound);
  const ChildResult run = child.Wait(1s);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const nlohmann::json record = nlohmann::json::parse(run.out);
  EXPECT_EQ(record["location"], "1-1");
  EXPECT_EQ(record["succeeded"], false);
  EXPECT_EQ(m_controller.BeginCount(), 1);
}

}  // namespace
}  // namespace ombrix::testing
