// The station (flash --watch) over the simulator's arrivals, on the real clock: controllers
// plugged in one a second, each unplugged half a second after it came back from its restart.
//
//   ombrix_station_bench
//
// 1. 8 arrivals: the wall time from the start to the last controller finished, against the
//    last arrival plus the slowest single update (each controller's own seconds). The station
//    keeps up when the ratio stays within 1.1.
// 2. 32 arrivals with a log: every controller finished once (none lost, none twice), and the
//    log holds 32 whole JSON lines.
// Prints the figures and "ok" or "FAILED" for each; the exit status is 1 when one failed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "cli/controllers/simulated_source.h"
#include "cli/station/append_log.h"
#include "cli/commands/flash_summary.h"
#include "cli/station/station.h"
#include "cli/station/station_report.h"
#include "cli/terminal/terminal_ports.h"
#include "shared/sample_firmware.h"

namespace ombrix::bench {
namespace {

using Seconds = std::chrono::duration<double>;

class Records final : public cli::StationEvents {
 public:
  explicit Records(cli::AppendLog* log) : m_log(log) {}
  void Started(const cli::AttachedController&) override {}
  void Refused(const cli::AttachedController& controller, const std::string& why) override {
    std::fprintf(stderr, "refused %s: %s\n", controller.location.c_str(), why.c_str());
  }
  void CommandFailed(const std::string&, const std::string&) override {}
  void Finished(const cli::ControllerSummary& summary, std::chrono::system_clock::time_point at) override {
    ++finished[summary.location];
    if (summary.Succeeded()) ++succeeded;
    slowest = std::max(slowest, summary.Seconds());
    lastFinish = std::chrono::steady_clock::now();
    if (m_log) m_log->Append(cli::StationRecord(summary, at).dump() + "\n");
  }
  std::map<std::string, int> finished;
  int succeeded = 0;
  double slowest = 0;
  std::chrono::steady_clock::time_point lastFinish{};

 private:
  cli::AppendLog* m_log;
};

// Runs the station over `count` arrivals until every one has finished (bounded).
void RunStation(int count, const std::filesystem::path& image, Records& records) {
  cli::SimulatedSource source(cli::SimScenario::Arrivals, count);
  cli::Console console(nullptr, nullptr);
  cli::TerminalTexts texts(console, TextSet::English, false);
  cli::Station station(source.Hid(), source.Time(), texts, records,
                       [&image](HidBackend&, const cli::AttachedController&) { return cli::ImageChoice{.image = image}; },
                       count);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(count * 2 + 30);
  station.Look();
  while (station.Finished() < count && std::chrono::steady_clock::now() < deadline)
    if (source.WaitForChange(std::chrono::milliseconds(100)) == cli::ChangeWait::Changed) station.Look();
}

}  // namespace
}  // namespace ombrix::bench

int main() {
  using namespace ombrix;
  using namespace ombrix::bench;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("station-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path image = folder / "sample.dat";
  WriteSampleImage(image, MakeSampleHeader(kSampleImageVersion, 0, kSampleImageSize, kSampleProductId));
  bool ok = true;

  {
    Records records(nullptr);
    const auto start = std::chrono::steady_clock::now();
    RunStation(8, image, records);
    const double wall = Seconds(records.lastFinish - start).count();
    const double lastArrival = Seconds(8 * cli::kArrivalInterval).count();
    const double ratio = wall / (lastArrival + records.slowest);
    const bool passed = records.succeeded == 8 && ratio <= 1.1;
    ok = ok && passed;
    std::printf("8 arrivals a second apart: all finished after %.2f s; last arrival %.2f s + slowest update %.2f s "
                "= %.2f s; ratio %.3f (at most 1.1)  %s\n",
                wall, lastArrival, records.slowest, lastArrival + records.slowest, ratio, passed ? "ok" : "FAILED");
  }
  {
    const std::filesystem::path logPath = folder / "station.log";
    cli::AppendLog log(logPath);
    Records records(&log);
    RunStation(32, image, records);
    int lines = 0, whole = 0;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line); ++lines)
      if (!nlohmann::json::parse(line, nullptr, false).is_discarded()) ++whole;
    const bool once = records.finished.size() == 32 &&
                      std::all_of(records.finished.begin(), records.finished.end(), [](const auto& e) { return e.second == 1; });
    const bool passed = once && records.succeeded == 32 && lines == 32 && whole == 32;
    ok = ok && passed;
    std::printf("32 arrivals: %zu controllers finished (each once: %s), %d succeeded; log: %d lines, %d whole JSON  %s\n",
                records.finished.size(), once ? "yes" : "no", records.succeeded, lines, whole, passed ? "ok" : "FAILED");
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return ok ? 0 : 1;
}
