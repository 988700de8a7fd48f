// flash --watch, the station: over the simulated arrivals as a child process (its records,
// --count, the log, Ctrl-C and SIGTERM in two steps, a kill at any moment), and the station's
// identity rules in the process over a simulated bus.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "cli/commands/flash_summary.h"
#include "cli/station/station.h"
#include "cli/terminal/terminal_ports.h"
#include "cli_runner.h"
#include "ports/forwarding_backend.h"
#include "shared/sample_firmware.h"
#include "shared/simulated_controllers.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"
#include "texts/localized_texts.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Every line of `text` parsed as JSON; a line that does not parse fails the test.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const json parsed = json::parse(line, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << "not a whole JSON line: " << line;
    if (!parsed.is_discarded()) lines.push_back(parsed);
  }
  return lines;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class StationTest : public CliTest {
 protected:
  ChildOptions Station(std::vector<std::string> args, const std::string& scenario = "arrivals", int count = 3) {
    ChildOptions options;
    options.args = {OMBRIX_UPDATE_BIN, "--simulate", "--sim-scenario", scenario, "--sim-count", std::to_string(count),
                    "flash", "--watch", "--yes", m_image.string()};
    options.args.insert(options.args.end(), args.begin(), args.end());
    return options;
  }
  // Waits at most 20 s until stdout holds `text`.
  static bool WaitFor(ChildProcess& child, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (child.OutSoFar().find(text) == std::string::npos) {
      if (child.Ended() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  std::filesystem::path m_image = MakeImage("sample.dat");
  std::filesystem::path m_log = m_folder / "station.log";
};

// One JSON line per finished controller on stdout, the same lines in the log, each controller
// once; --count ends the run; every line for a person on stderr.
TEST_F(StationTest, CountEndsAfterThatManyWithOneRecordEachOnStdoutAndInTheLog) {
  const ChildResult run = RunChild(Station({"--json", "--count", "3", "--log", m_log.string()}));
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<json> records = JsonLines(run.out);
  ASSERT_EQ(records.size(), 3U) << run.out;
  std::set<std::string> locations;
  for (const json& record : records) {
    locations.insert(record["location"].get<std::string>());
    EXPECT_EQ(record["succeeded"], true);
    EXPECT_EQ(record["outcome"], "success");
    EXPECT_EQ(record["fromVersion"], "2.30");
    EXPECT_EQ(record["toVersion"], "2.31");
    EXPECT_EQ(record["blocksRewritten"], 3);
    EXPECT_TRUE(std::regex_match(record["finishedAt"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << record;
    for (const char* field : {"path", "text", "imageVersion", "seconds"}) EXPECT_TRUE(record.contains(field)) << field;
  }
  EXPECT_EQ(locations, (std::set<std::string>{"sim-1", "sim-2", "sim-3"}));
  EXPECT_EQ(ReadFile(m_log), run.out);
  EXPECT_TRUE(Contains(run.err, "sim-2  started"));

  // A second station appends to the same log.
  ASSERT_EQ(RunChild(Station({"--count", "1", "--log", m_log.string()}, "arrivals", 1)).exitCode, 0);
  EXPECT_EQ(JsonLines(ReadFile(m_log)).size(), 4U);
}

// A controller that never comes back from its restart is a failed record, and the code is 1.
TEST_F(StationTest, ControllerThatDisappearsIsAFailureNeverRetried) {
  const ChildResult run = RunChild(Station({"--json", "--count", "1"}, "never-back", 1));
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::vector<json> records = JsonLines(run.out);
  ASSERT_EQ(records.size(), 1U);
  EXPECT_EQ(records[0]["succeeded"], false);
  EXPECT_EQ(records[0]["toVersion"], nullptr);
}

// The first interrupt starts nothing new and waits for those in progress; the second ends at
// once, naming them, with a record each in the log and on stdout, the trace's outcome, and exit
// code 1. SIGTERM
// and SIGHUP (the console closed) are taken as Ctrl-C.
TEST_F(StationTest, FirstInterruptFinishesWhatRunsTheSecondEndsAtOnce) {
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    std::filesystem::remove(m_log);
    {
      ChildProcess child(Station({"--log", m_log.string()}, "arrivals", 8));
      ASSERT_TRUE(WaitFor(child, "sim-1  started"));
      child.Signal(signalNumber);
      const ChildResult run = child.Wait(30s);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_TRUE(Contains(run.err, "No new controller will be started. Waiting for sim-1"));
      EXPECT_TRUE(Contains(run.out, "sim-1  success"));
      EXPECT_EQ(run.out.find("sim-3  started"), std::string::npos) << run.out;
    }
    {
      const std::filesystem::path trace = m_folder / "station.jsonl";
      ChildOptions options = Station({"--json", "--log", m_log.string()}, "arrivals", 8);
      options.args.insert(options.args.begin() + 1, {"--trace", trace.string()});
      ChildProcess child(options);
      const auto deadline = std::chrono::steady_clock::now() + 20s;
      while (child.ErrSoFar().find("sim-1  started") == std::string::npos && !child.Ended() &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
      child.Signal(signalNumber);
      std::this_thread::sleep_for(200ms);
      child.Signal(signalNumber);
      const ChildResult run = child.Wait(10s);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_TRUE(Contains(run.err, "Stopped at once; left mid-update: sim-1"));
      // sim-1, and sim-2 too when it arrived before the first interrupt was taken (a slow run).
      const std::vector<json> out = JsonLines(run.out);
      ASSERT_FALSE(out.empty()) << run.out;
      EXPECT_EQ(out[0]["location"], "sim-1");
      for (const json& record : out) {
        EXPECT_EQ(record["outcome"], "interrupted");
        EXPECT_EQ(record["succeeded"], false);
        EXPECT_TRUE(record.contains("finishedAt"));
      }
      const std::vector<json> logged = JsonLines(ReadFile(m_log));
      ASSERT_GE(logged.size(), out.size());
      EXPECT_EQ(std::vector<json>(logged.end() - static_cast<std::ptrdiff_t>(out.size()), logged.end()), out);
      const std::vector<json> traced = JsonLines(ReadFile(trace));
      ASSERT_FALSE(traced.empty());
      EXPECT_EQ(traced.back().value("event", ""), "outcome") << "the trace ends with how the run ended";
      EXPECT_EQ(traced.back().value("exitCode", -1), 1);
    }
  }
  // Stopped before any controller came: cancelled.
  ChildProcess child(Station({}, "absent", 1));
  ASSERT_TRUE(WaitFor(child, "Station: waiting"));
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(10s).exitCode, 4);
}

// Killed at any moment, the log holds whole lines only: each one parses, and it ends with a line
// feed.
TEST_F(StationTest, LogAfterAKillHoldsOnlyWholeLines) {
  // Killed at moments after the first record, while others finish and are written.
  for (const auto after : {0ms, 300ms, 700ms, 1100ms}) {
    ChildProcess child(Station({"--log", m_log.string()}, "arrivals", 8));
    ASSERT_TRUE(WaitFor(child, "sim-1  success"));
    std::this_thread::sleep_for(after);
    child.Signal(SIGKILL);
    child.Wait(5s);
  }
  const std::string log = ReadFile(m_log);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  for (const json& record : JsonLines(log)) EXPECT_TRUE(record.contains("finishedAt"));
}

TEST_F(StationTest, WatchRefusesOptionsThatTakeControllersOtherwise) {
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--all"}, {"--device", "sim-1"}, {"--wait", "3"}}) {
    EXPECT_EQ(RunChild(Station(extra, "ready", 1)).exitCode, 2);
  }
  ChildOptions countAlone = Station({}, "ready", 1);
  std::erase(countAlone.args, std::string("--watch"));
  countAlone.args.push_back("--count=1");
  EXPECT_EQ(RunChild(countAlone).exitCode, 2);
}

// The identity rules, with the station in this process over a simulated bus.
class Recorder final : public cli::StationEvents {
 public:
  void Started(const cli::AttachedController& controller) override { started.push_back(controller.location); }
  void Refused(const cli::AttachedController& controller, const std::string& why) override {
    refused.push_back(cli::DisplayName(controller));
    reasons.push_back(why);
  }
  void CommandFailed(const std::string&, const std::string&) override {}
  void Finished(const cli::ControllerSummary& summary, std::chrono::system_clock::time_point) override {
    finished.push_back(summary.location + (summary.Succeeded() ? " ok" : " failed"));
  }
  std::vector<std::string> started, refused, reasons, finished;
};

class StationIdentity : public ::testing::Test {
 protected:
  StationIdentity() {
    for (const char* location : {"1-1", ""}) {
      sim::SimConfig config;
      config.version = kSimulatedVersion;
      config.location = location;
      config.restartDelay = 200ms;
      sim::SimController* controller = m_bus.Add(config);
      controller->SetFlash(0, SimulatedFlash(config.flashSize));
      controller->Unplug();
    }
    const FirmwareHeader header = MakeSampleHeader(kSampleImageVersion, 0, kSampleImageSize, kSampleProductId);
    EXPECT_EQ(WriteSampleImage(m_image, header), "");
    // The image as the station command reads it once for every controller.
    std::vector<std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(&header),
                                   reinterpret_cast<const std::uint8_t*>(&header) + sizeof header);
    const std::vector<std::uint8_t> payload = SampleFirmware(kSampleImageSize);
    file.insert(file.end(), payload.begin(), payload.end());
    m_bytes = *ImageBytes::FromFile(file);
  }
  ~StationIdentity() override { std::filesystem::remove(m_image); }

  // Looks again and again (as each device change would make it) until the station is idle.
  void LookUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
      m_station.Look();
      std::this_thread::sleep_for(20ms);
    } while (!m_station.Idle() && std::chrono::steady_clock::now() < deadline);
    m_station.Look();  // it is back from its restart now
  }

  sim::SteadyClock m_clock;
  sim::SimBus m_bus{m_clock};
  cli::Console m_console{nullptr, nullptr};
  cli::TerminalTexts m_texts{m_console, TextSet::English, false};
  std::filesystem::path m_image = std::filesystem::temp_directory_path() / ("station-" + std::to_string(getpid()) + ".dat");
  ImageBytes m_bytes;
  Recorder m_events;
  cli::Station m_station{m_bus.Backend(), m_clock, m_texts, m_events,
                         [this](HidBackend&, const cli::AttachedController&) {
                           return cli::ImageChoice{.image = m_image, .bytes = m_bytes};
                         },
                         std::nullopt};
};

TEST_F(StationIdentity, FinishedStaysDoneWhereItIsAndIsNewOncePluggedInAgain) {
  sim::SimController& controller = m_bus.At(0);
  controller.Plug();
  LookUntilIdle();  // through its restart: it left the bus and came back at 1-1
  EXPECT_EQ(m_events.started, (std::vector<std::string>{"1-1"}));
  EXPECT_EQ(m_events.finished, (std::vector<std::string>{"1-1 ok"}));
  for (int look = 0; look < 3; ++look) m_station.Look();
  EXPECT_EQ(controller.BeginCount(), 1);  // finished and still there: left alone

  // Unplugged, and a controller at the same place again: a new one.
  controller.Unplug();
  m_station.Look();
  controller.SetFlash(0, SimulatedFlash(controller.Config().flashSize));
  controller.Plug();
  LookUntilIdle();
  EXPECT_EQ(m_events.finished, (std::vector<std::string>{"1-1 ok", "1-1 ok"}));
  EXPECT_EQ(controller.BeginCount(), 2);
}

TEST_F(StationIdentity, ControllerWithoutALocationIsRefusedOnceAndNeverTouched) {
  sim::SimController& unplaced = m_bus.At(1);
  unplaced.Plug();
  for (int look = 0; look < 3; ++look) m_station.Look();
  EXPECT_EQ(m_events.refused.size(), 1U);
  EXPECT_TRUE(m_events.started.empty());
  EXPECT_EQ(unplaced.BeginCount(), 0);
  EXPECT_TRUE(m_station.Idle());
}

// A controller the station may not open is told once while it stays, with the reason, and is
// never started; plugged in again, it is told again.
TEST_F(StationIdentity, ControllerThatCannotBeOpenedIsToldOnceWithWhy) {
  class Denying final : public ForwardingBackend {
   public:
    using ForwardingBackend::ForwardingBackend;

   protected:
    // Refused as Linux refuses a node without the udev rule: the ids are told all the same.
    DeviceHandle OpenPath(const std::string& path, HidError& error) override {
      const DeviceHandle opened = ForwardingBackend::OpenPath(path, error);
      if (opened == kNoDevice) return kNoDevice;
      UsbIds ids;
      const bool known = GetAttributes(opened, ids.vendorId, ids.productId);
      Close(opened);
      error = HidError{.kind = HidError::Kind::AccessDenied, .systemCode = 13, .message = "Permission denied"};
      if (known) error.ids = ids;
      return kNoDevice;
    }
  } denying(m_bus.Backend());
  Recorder events;
  cli::Station station(denying, m_clock, m_texts, events,
                       [this](HidBackend&, const cli::AttachedController&) {
                         return cli::ImageChoice{.image = m_image, .bytes = m_bytes};
                       },
                       std::nullopt);
  sim::SimController& controller = m_bus.At(0);
  controller.Plug();
  for (int look = 0; look < 3; ++look) station.Look();
  ASSERT_EQ(events.refused, (std::vector<std::string>{"1-1"}));
  EXPECT_NE(events.reasons[0].find("permission denied"), std::string::npos) << events.reasons[0];
  EXPECT_TRUE(events.started.empty());
  EXPECT_EQ(controller.BeginCount(), 0);
  EXPECT_TRUE(station.Idle());
  controller.Unplug();
  station.Look();
  controller.Plug();
  station.Look();
  EXPECT_EQ(events.refused.size(), 2U);
}

TEST_F(StationIdentity, StopStartsNothingMore) {
  m_station.Stop();
  m_bus.At(0).Plug();
  m_station.Look();
  EXPECT_TRUE(m_events.started.empty());
}

}  // namespace
}  // namespace ombrix::testing
