// The trace of a whole update of a 256 KiB image (every block differing) on the simulated
// controller, recorded through the decorators, then replayed from it alone. Reports:
//   trace_bytes      the trace's size
//   per_image_byte   trace bytes per byte of the image (46 bytes of it go in each 64-byte write,
//                    in hex, and each write has its answer: about 6 is the format's floor)
//   events           lines after the first
//   wire_ms          the writes x 1 ms: what the run itself costs at least on a full-speed
//                    HID wire (one report a millisecond), whatever the controller
//   replay_ms        the replay's wall time
//   replay_per_wire  replay_ms / wire_ms: the share of the run's least time a replay takes
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "trace/trace_rig.h"

namespace ombrix::trace {
namespace {

constexpr std::uint32_t kImageSize = 256 * 1024;

void BM_TraceOfWholeUpdate(benchmark::State& state) {
  const ombrix::testing::ImageShape shape{.imageSize = kImageSize};
  Recording recording;
  const Trace trace = recording.Run(Image(shape));
  if (!recording.readProblem.empty() || !recording.outcome.Succeeded()) {
    state.SkipWithError("the recorded update did not succeed or its trace did not read back");
    return;
  }
  std::chrono::duration<double> replayed{0};
  for (auto _ : state) {
    Replay replay(trace);
    const auto start = std::chrono::steady_clock::now();
    const UpdateOutcome outcome = replay.Run(Image(shape));
    replayed += std::chrono::steady_clock::now() - start;
    if (!outcome.Succeeded() || replay.script.Diverged()) state.SkipWithError("the replay did not end as recorded");
  }
  const auto bytes = static_cast<double>(recording.lines.Text().size());
  double writes = 0;
  for (const TraceEvent& event : trace.events) writes += event.kind == EventKind::Write;
  const double replayMs = 1000.0 * replayed.count() / static_cast<double>(state.iterations());
  state.counters["trace_bytes"] = bytes;
  state.counters["per_image_byte"] = bytes / kImageSize;
  state.counters["events"] = static_cast<double>(trace.events.size());
  state.counters["wire_ms"] = writes;
  state.counters["replay_ms"] = replayMs;
  state.counters["replay_per_wire"] = writes > 0 ? replayMs / writes : 0;
}

BENCHMARK(BM_TraceOfWholeUpdate)->Unit(benchmark::kMillisecond);

// The calls of 32 threads interleaved one by one, as flash --all's workers over 32 controllers
// make them, taken by 32 threads of the replay in their recorded order: what the turns cost
// without the update around them (ombrix-update's replay of a whole flash --all over 32
// controllers adds its reading of the trace and the updates' own work). Reports:
//   calls          the calls taken
//   us_per_call    wall time per call taken, in microseconds
void BM_ReplayOfInterleavedThreads(benchmark::State& state) {
  constexpr std::uint32_t kThreads = 32;
  constexpr int kCallsEach = 2000;
  const auto read = [](std::uint32_t thread, std::int64_t time) {
    TraceEvent event{.kind = EventKind::Read, .time = time, .thread = thread, .handle = thread};
    event.millis = 3000;
    return event;
  };
  std::vector<TraceEvent> recorded;
  for (int call = 0; call < kCallsEach; ++call)
    for (std::uint32_t thread = 1; thread <= kThreads; ++thread) recorded.push_back(read(thread, call));
  for (std::size_t n = 0; n < recorded.size(); ++n) recorded[n].number = n + 1;
  std::chrono::duration<double> replayed{0};
  for (auto _ : state) {
    ReplayScript script(recorded);
    const auto start = std::chrono::steady_clock::now();
    {
      std::vector<std::jthread> threads;
      for (std::uint32_t thread = kThreads; thread >= 1; --thread)
        threads.emplace_back([&script, &read, thread] {
          for (int call = 0; call < kCallsEach; ++call) script.Take(read(thread, 0));
        });
    }
    replayed += std::chrono::steady_clock::now() - start;
    script.Finish();
    if (script.Diverged()) state.SkipWithError("the replay did not take the calls as recorded");
  }
  state.counters["calls"] = static_cast<double>(recorded.size());
  state.counters["us_per_call"] = 1e6 * replayed.count() / static_cast<double>(state.iterations() * recorded.size());
}

BENCHMARK(BM_ReplayOfInterleavedThreads)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombrix::trace

BENCHMARK_MAIN();
