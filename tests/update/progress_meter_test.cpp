// The progress line's figures from a sequence of attempts on a clock: blocks found equal cost
// no time and count no bytes, failed attempts cost time, and the time left follows what the
// programming pass has met so far.
#include <gtest/gtest.h>

#include <optional>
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
ProgressMeter Meter(const std::vector<Step>& steps) {
  ProgressMeter meter;
  milliseconds now{1000};
  meter.Begin(now);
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

struct Position {
  int took;  // ms since the previous position
  std::uint32_t bytesDone;
  bool rewritten;
};

// An image of four 4096-byte blocks from t = 0; the time left after `positions`.
std::optional<milliseconds> TimeLeftAfter(const std::vector<Position>& positions) {
  ProgressMeter meter;
  milliseconds now{0};
  meter.Begin(now);
  std::uint32_t written = 0;
  for (const Position& p : positions) {
    if (p.rewritten) written += 4096;
    meter.Progressed(now += milliseconds{p.took},
                     {.bytesDone = p.bytesDone, .imageSize = 16384, .blockRewritten = p.rewritten, .bytesWritten = written});
  }
  return meter.TimeLeft();
}

TEST(ProgressMeter, TimeLeftFollowsTheBlocksPassedSoFar) {
  const struct {
    const char* name;
    std::vector<Position> positions;
    std::optional<milliseconds> left;
  } cases[] = {
      {"one block in 100 ms, three ahead", {{100, 4096, true}}, milliseconds{300}},
      {"an equal block and a rewritten one", {{10, 4096, false}, {110, 8192, true}}, milliseconds{120}},
      {"a failed attempt counts its time", {{50, 0, false}, {50, 4096, true}}, milliseconds{300}},
      {"nothing passed yet", {{50, 0, false}}, std::nullopt},
      {"only equal blocks so far: what a write costs is not known", {{10, 4096, false}}, std::nullopt},
      {"nothing at all", {}, std::nullopt},
      {"every block passed", {{10, 4096, false}, {10, 8192, true}, {10, 12288, false}, {10, 16384, false}},
       milliseconds{0}},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeLeftAfter(c.positions), c.left) << c.name;
}

// The worker's positions as it reports them: an attempt that did not pass its block failed,
// and the bytes of a rewritten block are those the worker wrote (the last block is shorter).
TEST(ProgressMeter, ReadsEachAttemptFromTheWorkersPositions) {
  ProgressMeter meter;
  milliseconds now{0};
  meter.Begin(now);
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
  // 4196 bytes in the 400 ms spent on blocks that differ; nothing left once all are passed.
  EXPECT_EQ(meter.BytesPerSecond(), 10490.0);
  EXPECT_EQ(meter.TimeLeft(), milliseconds{0});
}

TEST(ProgressMeter, ElapsedCountsFromTheBeginning) {
  ProgressMeter meter;
  meter.Begin(milliseconds{500});
  EXPECT_EQ(meter.Elapsed(milliseconds{2500}), milliseconds{2000});
}

}  // namespace
}  // namespace ombrix
