// A whole update of a 256 KiB image on the simulated controller, with every block differing,
// none and one. Beside the host CPU time it reports:
//   exchanges       reports the host sent, from the controller's transcript
//   least           the fewest the protocol allows: per differing block 1 comparison, 1 erase
//                   and 90 writes; per block that matches 1 comparison; 1 comparison per block
//                   in verification; begin, end, restart, the product id at the probe, version
//   cpu_per_exchange host CPU time per exchange (virtual time: no waiting is measured)
//   sim_ms          virtual time of the update with a 1 ms round trip per exchange, without
//                   the reconnection poll's sleeps (500 ms before each probe)
//   limit_ms        exchanges x 1 ms: what that round trip alone costs
//   poll_ms         the poll's sleeps on top (the simulated controller is back within 100 ms)
#include <benchmark/benchmark.h>

#include <chrono>

#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

constexpr std::uint32_t kImageSize = 256 * 1024;
constexpr std::uint32_t kBlocks = kImageSize / kBlockSize;
constexpr std::chrono::milliseconds kRoundTrip{1};
constexpr std::uint32_t kWritesPerBlock = (kBlockSize + 45) / 46;  // pieces of at most 46 bytes

enum class Differing { All, None, One };

std::uint32_t DifferingBlocks(Differing differing) {
  switch (differing) {
    case Differing::All: return kBlocks;
    case Differing::None: return 0;
    case Differing::One: return 1;
  }
  return 0;
}

std::uint32_t LeastExchanges(std::uint32_t differingBlocks) {
  const std::uint32_t programming = differingBlocks * (1 + 1 + kWritesPerBlock) + (kBlocks - differingBlocks);
  const std::uint32_t verification = kBlocks;
  const std::uint32_t around = 3 /* begin, end, restart */ + 1 /* product id at the probe */ + 1 /* version */;
  return programming + verification + around;
}

struct Outcome {
  std::size_t exchanges = 0;
  std::chrono::milliseconds simulated{0};  // without the poll's sleeps
  std::chrono::milliseconds polled{0};     // the poll's sleeps
  bool succeeded = false;
};

Outcome RunUpdate(Differing differing, std::chrono::milliseconds roundTrip, benchmark::State* timed) {
  if (timed) timed->PauseTiming();
  sim::SimConfig config = DefaultSimConfig();
  config.answerDelay = roundTrip;
  UpdateRig rig(config);
  rig.StoreImage({.imageSize = kImageSize});
  if (differing != Differing::All) rig.FlashHoldsImage();
  if (differing == Differing::One) rig.controller.SetFlash(17 * kBlockSize + 5, {0x00});
  if (timed) timed->ResumeTiming();

  const std::chrono::milliseconds start = rig.clock.Now();
  rig.RunWorker();

  if (timed) timed->PauseTiming();
  Outcome outcome;
  for (const sim::TranscriptEntry& entry : rig.controller.Transcript())
    outcome.exchanges += entry.direction == sim::TranscriptEntry::Direction::HostToDevice;
  std::chrono::milliseconds slept{0};
  for (const std::chrono::milliseconds sleep : rig.workerClock.sleeps) slept += sleep;
  outcome.simulated = rig.clock.Now() - start - slept;
  outcome.polled = slept;
  outcome.succeeded = rig.messages.Texts() == std::vector<std::string>{kUpdateSuccessText};
  if (timed) timed->ResumeTiming();
  return outcome;
}

void BM_WholeUpdate(benchmark::State& state) {
  const auto differing = static_cast<Differing>(state.range(0));
  Outcome outcome;
  for (auto _ : state) outcome = RunUpdate(differing, std::chrono::milliseconds{0}, &state);
  if (!outcome.succeeded) state.SkipWithError("the update did not succeed");

  // Once more with a 1 ms round trip: virtual time, so it costs no waiting.
  const Outcome slow = RunUpdate(differing, kRoundTrip, nullptr);
  const auto exchanges = static_cast<double>(outcome.exchanges);
  state.counters["exchanges"] = exchanges;
  state.counters["least"] = LeastExchanges(DifferingBlocks(differing));
  state.counters["cpu_per_exchange"] =
      benchmark::Counter(exchanges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["sim_ms"] = static_cast<double>(slow.simulated.count());
  state.counters["poll_ms"] = static_cast<double>(slow.polled.count());
  state.counters["limit_ms"] = static_cast<double>(slow.exchanges) * static_cast<double>(kRoundTrip.count());
}

BENCHMARK(BM_WholeUpdate)
    ->ArgName("differing")  // 0: every block, 1: none, 2: one
    ->Arg(static_cast<int>(Differing::All))
    ->Arg(static_cast<int>(Differing::None))
    ->Arg(static_cast<int>(Differing::One))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombrix::testing

BENCHMARK_MAIN();
