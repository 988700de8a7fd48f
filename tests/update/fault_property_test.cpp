// The invariants that make an update safe, over random faults of the simulated controller
// (fault_plan.h draws them from a seed). For every seed:
//   - EndUpdate reached the boot loader only over a flash equal to the image;
//   - success was reported only with the flash equal to the image and the image's version back;
//   - the run ended within the bound that the retry limits allow;
//   - a following run on a healthy controller, from whatever this one left, completes.
// Seeds 1..120 run by default (seconds). OMBRIX_FAULT_SEEDS=N runs seeds 1..N;
// OMBRIX_FAULT_SEED=S replays seed S alone. A failing seed is named with its plan.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "device/device_link.h"
#include "update/fault_plan.h"
#include "update/update_invariants.h"

namespace ombrix::testing {
namespace {

using std::chrono::milliseconds;

constexpr std::uint64_t kDefaultSeeds = 120;
// Far beyond what a run takes in real time (a few milliseconds): only a run that never ends.
constexpr std::chrono::seconds kRealTimeGuard{60};

// A number from the environment: nullopt when unset; a failure when it is not a number.
std::optional<std::uint64_t> NumberFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*end != '\0') {
    ADD_FAILURE() << name << "=" << text << " is not a number";
    return std::nullopt;
  }
  return value;
}

std::vector<std::uint64_t> SeedsToRun() {
  if (const std::optional<std::uint64_t> seed = NumberFromEnvironment("OMBRIX_FAULT_SEED")) return {*seed};
  const std::uint64_t count = NumberFromEnvironment("OMBRIX_FAULT_SEEDS").value_or(kDefaultSeeds);
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t seed = 1; seed <= count; ++seed) seeds.push_back(seed);
  return seeds;
}

// The longest a run may last by the retry limits: every write and every read waiting its whole
// time, on every try and every resend of every exchange the passes can make, and every probe.
milliseconds RunBound(std::uint32_t imageSize) {
  const milliseconds pair = kWriteTimeout + kReadTimeout;
  const milliseconds exchange = (kSendCommandTries + kMaxResends) * pair;
  const long long blocks = (imageSize + kBlockSize - 1) / kBlockSize;
  const long long pieces = (kBlockSize + kMaxReportData - 1) / kMaxReportData;
  const long long programming = blocks * kBlockAttempts * (2 + pieces * kWritePieceAttempts);
  const long long exchanges = 1 + programming + blocks + 2;  // begin, both passes, end, restart
  return exchanges * exchange + kReconnectProbes * (kReconnectDelay + exchange) + kVersionTries * pair;
}

// Runs the worker on a thread of its own. Under virtual time a run without a bound would spin
// for ever without any time passing; it cannot be stopped from outside, so past a generous
// real-time guard the seed is named and the program ends.
void RunGuarded(UpdateRig& rig, std::uint64_t seed) {
  std::packaged_task<void()> task([&rig] { rig.RunWorker(); });
  std::future<void> ended = task.get_future();
  std::thread worker(std::move(task));
  if (ended.wait_for(kRealTimeGuard) != std::future_status::ready) {
    const auto number = static_cast<unsigned long long>(seed);
    std::fprintf(stderr, "seed %llu: the update has not ended after %lld s of real time (replay with "
                 "OMBRIX_FAULT_SEED=%llu)\n%s\n", number, static_cast<long long>(kRealTimeGuard.count()), number,
                 MakeFaultPlan(seed).Describe().c_str());
    std::abort();
  }
  worker.join();
}

void CheckSeed(std::uint64_t seed) {
  const FaultPlan plan = MakeFaultPlan(seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with OMBRIX_FAULT_SEED=" + std::to_string(seed) +
               "): " + plan.Describe());
  sim::SimConfig config = DefaultSimConfig();
  config.flashSize = (kPlanMaxBlocks + 1) * kBlockSize;
  config.answerDelay = milliseconds{1};  // every exchange costs time, so one without end shows
  config.restartDelay = plan.restartDelay;
  UpdateRig rig(config);
  rig.StoreImage(plan.image);
  for (std::size_t i = 0; i < plan.blocks.size(); ++i) {
    const auto from = static_cast<std::ptrdiff_t>(i * kBlockSize);
    const auto to = std::min<std::ptrdiff_t>(from + kBlockSize, static_cast<std::ptrdiff_t>(rig.payload.size()));
    std::vector<std::uint8_t> block(rig.payload.begin() + from, rig.payload.begin() + to);
    if (plan.blocks[i] == BlockStart::Erased) continue;  // the simulated flash starts erased
    if (plan.blocks[i] == BlockStart::Other)
      for (std::uint8_t& byte : block) byte ^= 0x5A;
    rig.controller.SetFlash(static_cast<std::uint32_t>(from), block);
  }
  for (const sim::Fault& fault : plan.faults) rig.controller.AddFault(fault);
  rig.controller.SetRestartBehaviour(plan.restart);

  const milliseconds start = rig.clock.Now();
  RunGuarded(rig, seed);
  EXPECT_LE(rig.clock.Now() - start, RunBound(plan.image.imageSize));
  ExpectRunWasSafe(rig);
  ExpectHealthyRunCompletes(rig, [seed](UpdateRig& again) { RunGuarded(again, seed); });
}

TEST(FaultProperty, EveryRunIsSafeAndBoundedAndTheNextOneCompletes) {
  for (const std::uint64_t seed : SeedsToRun()) {
    CheckSeed(seed);
    if (::testing::Test::HasFailure()) break;  // the first failing seed, with its plan, is enough
  }
}

}  // namespace
}  // namespace ombrix::testing
