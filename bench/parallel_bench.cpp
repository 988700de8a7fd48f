// Several controllers updated at once, as fast as one: N = 1, 2, 4, 8 simulated controllers,
// each answering 1 ms after every request on the real clock, updated by flash --all's runner
// (one worker each, the progress display drawing on its own thread). Prints, per N, the median wall time of a whole update of all N, its ratio to N = 1,
// the reports sent, and the process's CPU time per report (the simulated controllers' own
// work included: they run in this process).
//
//   ombrix_parallel_bench [--image-kib K] [--runs R]    (defaults: 128 KiB, 3 runs per N)
//
// Every block of the image differs from the erased flash, so each controller takes the same
// path; the reconnection poll's first 500 ms sleep is part of every run.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "answer_latency.h"
#include "cli/controllers/attached_controllers.h"
#include "cli/controllers/controller_update.h"
#include "cli/progress/several_update_lines.h"
#include "cli/terminal/terminal_ports.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"
#include "update/update_rig.h"

namespace ombrix::bench {
namespace {

using Seconds = std::chrono::duration<double>;

constexpr std::chrono::microseconds kAnswerLatency{1000};
constexpr int kCounts[] = {1, 2, 4, 8};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds
  std::size_t exchanges = 0;
  bool succeeded = true;
};

// The image as a file, as flash --all reads it once for every controller.
std::filesystem::path WriteImage(const FirmwareHeader& header, std::uint32_t imageSize) {
  const std::vector<std::uint8_t> payload = testing::MakePayload(imageSize);
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "ombrix-parallel-bench.dat";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return {};
  const bool written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
                       std::fwrite(payload.data(), 1, payload.size(), file) == payload.size();
  return std::fclose(file) == 0 && written ? path : std::filesystem::path();
}

// N controllers updated as flash --all updates them: one ControllerUpdate each on a thread of
// its own, the progress display drawing (into /dev/null) on its own thread. The checks are not
// timed.
Run UpdateAll(int count, const FirmwareHeader& header, const std::filesystem::path& image, std::FILE* nowhere) {
  sim::SteadyClock clock;
  sim::SimBus bus(clock);
  for (int i = 0; i < count; ++i) {
    sim::SimConfig config;
    config.flashSize = std::max<std::uint32_t>(config.flashSize, header.imageSize);
    config.location = "sim-" + std::to_string(i + 1);
    config.restartDelay = std::chrono::milliseconds{100 + 10 * i};  // each back at its own time
    bus.Add(config);
  }
  AnswerLatency hid(bus.Backend(), kAnswerLatency);

  const std::vector<cli::AttachedController> controllers = cli::ListAttachedControllers(hid).controllers;
  std::vector<std::string> locations;
  for (const cli::AttachedController& controller : controllers) locations.push_back(controller.location);
  cli::Console console(nowhere, nowhere);
  cli::ParallelProgress progress(console, clock, locations, cli::ProgressMode::Plain);
  std::ifstream in(image, std::ios::binary);
  const std::optional<ImageBytes> bytes =
      ImageBytes::FromFile(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
  if (!bytes) {
    Run failed;
    failed.succeeded = false;
    return failed;
  }
  std::vector<std::unique_ptr<cli::ControllerUpdate>> updates;
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    updates.push_back(std::make_unique<cli::ControllerUpdate>(hid, clock, progress.Sink(i), progress.Notices(i),
                                                              cli::ChoiceOf(controllers[i])));
    updates.back()->Check(image, *bytes);
  }

  Run run;
  run.succeeded = static_cast<int>(controllers.size()) == count;
  std::size_t checkExchanges = 0;  // the pre-flight's, not timed
  for (std::size_t i = 0; i < bus.Size(); ++i) checkExchanges += bus.At(i).Sent().size();
  const double cpuBefore = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  progress.Start();
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < updates.size(); ++i)
      workers.emplace_back([&progress, &one = *updates[i], i] {
        progress.Begin(i);
        one.Run();
      });
  }
  progress.Stop();
  run.wall = Seconds(std::chrono::steady_clock::now() - start).count();
  run.cpu = CpuSeconds() - cpuBefore;
  for (std::size_t i = 0; i < bus.Size(); ++i) run.exchanges += bus.At(i).Sent().size();
  run.exchanges -= checkExchanges;
  for (const auto& one : updates) run.succeeded = run.succeeded && one->Report() && one->Report()->Succeeded();
  return run;
}

int Main(int argc, char** argv) {
  std::uint32_t imageKib = 128;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--image-kib") == 0) imageKib = static_cast<std::uint32_t>(std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  if (imageKib < 4 || imageKib > 1024 || runs < 1 || runs > 50) {
    std::fprintf(stderr, "usage: %s [--image-kib 4..1024] [--runs 1..50]\n", argv[0]);
    return 2;
  }
  const FirmwareHeader header = testing::MakeHeader({.imageSize = imageKib * 1024});
  const std::filesystem::path image = WriteImage(header, imageKib * 1024);
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (image.empty() || nowhere == nullptr) {
    std::fprintf(stderr, "cannot write the image or open /dev/null\n");
    return 1;
  }
  std::printf("image %u KiB, every block differing; answers %lld us after each request; %d runs per N\n", imageKib,
              static_cast<long long>(kAnswerLatency.count()), runs);
  std::printf("%11s %9s %16s %10s %16s\n", "controllers", "wall s", "wall(N)/wall(1)", "exchanges", "cpu us/exchange");
  double wallOne = 0;
  bool allSucceeded = true;
  for (const int count : kCounts) {
    std::vector<double> walls;
    double cpu = 0;
    std::size_t exchanges = 0;
    for (int r = 0; r < runs; ++r) {
      const Run run = UpdateAll(count, header, image, nowhere);
      allSucceeded = allSucceeded && run.succeeded;
      walls.push_back(run.wall);
      cpu += run.cpu;
      exchanges += run.exchanges;
    }
    std::sort(walls.begin(), walls.end());
    const double wall = walls[walls.size() / 2];
    if (count == 1) wallOne = wall;
    std::printf("%11d %9.3f %16.3f %10zu %16.1f\n", count, wall, wall / wallOne, exchanges / runs,
                cpu * 1e6 / static_cast<double>(exchanges));
    std::fflush(stdout);
  }
  std::fclose(nowhere);
  std::error_code error;
  std::filesystem::remove(image, error);
  if (!allSucceeded) std::fprintf(stderr, "an update did not end in success\n");
  return allSucceeded ? 0 : 1;
}

}  // namespace
}  // namespace ombrix::bench

int main(int argc, char** argv) { return ombrix::bench::Main(argc, argv); }
