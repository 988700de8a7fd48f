// The progress line's figures from a sequence of attempts on a clock: blocks found equal cost
// no time and count no bytes, failed attempts cost time, and the time left follows the
// blocks still differing.
#include <gtest/gtest.h>

#include <vector>

#include "update/progress_meter.h"

namespace ombrix {
namespace {

using std::chrono::milliseconds;
using Attempt = ProgressMeter::Attempt;

struct Step {
  int took;  // ms since the previous attempt ended
  Attempt attempt;
};

// Runs `steps` of 4096-byte blocks from t = 1000 ms; the meter at the end.
ProgressMeter Meter(const std::vector<Step>& steps, std::optional<std::uint32_t> differing = std::nullopt) {
  ProgressMeter meter;
  milliseconds now{1000};
  meter.Begin(now, differing);
  for (const Step& step : steps) meter.AttemptEnded(now += milliseconds{step.took}, step.attempt, 4096);
  return meter;
}

struct SpeedCase {
  const char* name;
  std::vector<Step> steps;
  std::optional<double> bytesPerSecond;
  std::uint32_t blocksRewritten;
};

TEST(ProgressMeter, SpeedIsThatOfTheRewrittenBlocksAlone) {
  const std::vector<SpeedCase> cases = {
      {"every block rewritten", {{100, Attempt::Rewritten}, {100, Attempt::Rewritten}}, 40960.0, 2},
      {"equal blocks between them",
       {{10, Attempt::Equal}, {100, Attempt::Rewritten}, {10, Attempt::Equal}, {100, Attempt::Rewritten}},
       40960.0, 2},
      {"a failed attempt costs time, writes nothing", {{100, Attempt::Failed}, {100, Attempt::Rewritten}}, 20480.0, 1},
      {"nothing rewritten yet", {{10, Attempt::Equal}, {10, Attempt::Equal}}, std::nullopt, 0},
      {"nothing at all", {}, std::nullopt, 0},
  };
  for (const SpeedCase& c : cases) {
    const ProgressMeter meter = Meter(c.steps);
    EXPECT_EQ(meter.BytesPerSecond(), c.bytesPerSecond) << c.name;
    EXPECT_EQ(meter.BlocksRewritten(), c.blocksRewritten) << c.name;
    EXPECT_EQ(meter.BytesWritten(), std::uint64_t{c.blocksRewritten} * 4096) << c.name;
  }
}

TEST(ProgressMeter, TimeLeftFollowsTheBlocksStillDiffering) {
  // 4 blocks differ; the first took 100 ms, and equal blocks in between change nothing.
  EXPECT_EQ(Meter({{10, Attempt::Equal}, {100, Attempt::Rewritten}}, 4).TimeLeft(), milliseconds{300});
  EXPECT_EQ(Meter({{100, Attempt::Rewritten}, {10, Attempt::Equal}, {300, Attempt::Rewritten}}, 4).TimeLeft(),
            milliseconds{400});
  EXPECT_EQ(Meter({{100, Attempt::Rewritten}, {100, Attempt::Rewritten}}, 2).TimeLeft(), milliseconds{0});
  // Unknown: no comparison at the start, or no block rewritten to measure by.
  EXPECT_EQ(Meter({{100, Attempt::Rewritten}}).TimeLeft(), std::nullopt);
  EXPECT_EQ(Meter({{10, Attempt::Equal}}, 4).TimeLeft(), std::nullopt);
  // More rewritten than the comparison expected (a block that changed meanwhile): none left.
  EXPECT_EQ(Meter({{100, Attempt::Rewritten}, {100, Attempt::Rewritten}}, 1).TimeLeft(), milliseconds{0});
}

// The worker's positions as it reports them: an attempt that did not pass its block failed,
// and the bytes of a rewritten block are those the worker wrote (the last block is shorter).
TEST(ProgressMeter, ReadsEachAttemptFromTheWorkersPositions) {
  ProgressMeter meter;
  milliseconds now{0};
  meter.Begin(now, 3);
  const struct {
    int took;
    ProgressDetail detail;
  } positions[] = {
      {100, {.bytesDone = 4096, .imageSize = 8292, .blockRewritten = true, .bytesWritten = 4096}},
      {10, {.bytesDone = 8192, .imageSize = 8292, .blockRewritten = false, .bytesWritten = 4096}},
      {200, {.bytesDone = 8192, .imageSize = 8292, .blockRewritten = false, .bytesWritten = 4096}},  // failed
      {100, {.bytesDone = 8292, .imageSize = 8292, .blockRewritten = true, .bytesWritten = 4196}},
  };
  for (const auto& position : positions) meter.Progressed(now += milliseconds{position.took}, position.detail);
  EXPECT_EQ(meter.BlocksRewritten(), 2u);
  EXPECT_EQ(meter.BytesWritten(), 4196u);
  // 4196 bytes in the 400 ms spent on blocks that differ; one of three still differs.
  EXPECT_EQ(meter.BytesPerSecond(), 10490.0);
  EXPECT_EQ(meter.TimeLeft(), milliseconds{200});
}

TEST(ProgressMeter, ElapsedCountsFromTheBeginning) {
  ProgressMeter meter;
  meter.Begin(milliseconds{500}, 3);
  EXPECT_EQ(meter.Elapsed(milliseconds{2500}), milliseconds{2000});
}

}  // namespace
}  // namespace ombrix
