// A whole update recorded through the decorators over the simulated controller, then replayed
// from its trace alone: the same outcome at the same virtual time, and the first request that
// differs (another image) stops the replay at its event with both reports.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "trace/trace_rig.h"

namespace ombrix::trace {
namespace {

using ombrix::testing::ImageShape;

const ImageShape kShape{.imageSize = 16384};

TEST(Replay, EachRecordedUpdateReplaysToItsOutcomeAtItsTime) {
  using sim::FaultKind;
  const struct {
    const char* name;
    std::vector<sim::Fault> faults;
    bool comesBack;
    UpdateOutcomeKind expected;
  } cases[] = {
      {"healthy", {}, true, UpdateOutcomeKind::Success},
      {"lost answer", {{.kind = FaultKind::NoAnswer, .command = sim::sim_command::compareBlockCrc}}, true,
       UpdateOutcomeKind::Success},
      {"stray report", {{.kind = FaultKind::StrayAnswer, .command = sim::sim_command::eraseFlash}}, true,
       UpdateOutcomeKind::Success},
      {"refused piece",
       {{.kind = FaultKind::Refuse, .command = sim::sim_command::writeFirmware, .times = -1, .addressFrom = 4096}},
       true, UpdateOutcomeKind::BlockFailed},
      {"never back", {}, false, UpdateOutcomeKind::NotBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recording recording(c.faults, c.comesBack);
    const Trace trace = recording.Run(Image(kShape));
    EXPECT_EQ(recording.readProblem, "");
    EXPECT_EQ(recording.outcome.kind, c.expected);

    Replay replay(trace);
    const UpdateOutcome replayed = replay.Run(Image(kShape));
    EXPECT_FALSE(replay.script.Diverged()) << DescribeCall(*replay.script.Diverged()->actual);
    EXPECT_EQ(replayed.kind, recording.outcome.kind);
    EXPECT_EQ(replayed.versionAfter, recording.outcome.versionAfter);
    EXPECT_EQ(replayed.blocksRewritten, recording.outcome.blocksRewritten);
    EXPECT_EQ(replay.script.Now(), recording.clock.Now()) << "the waits of the recording, on the replay's timeline";
    EXPECT_EQ(replay.core.messages.Texts().back(), recording.core.messages.Texts().back()) << "the result box";
  }
}

TEST(Replay, AnotherImageStopsAtTheFirstRequestThatDiffers) {
  Recording recording;
  const Trace trace = recording.Run(Image(kShape));
  Replay replay(trace);
  const UpdateOutcome replayed = replay.Run(Image(kShape, 1));  // byte 5000: block 1, its piece at 4970
  EXPECT_NE(replayed.kind, UpdateOutcomeKind::Success);
  const std::optional<Divergence> diverged = replay.script.Diverged();
  ASSERT_TRUE(diverged);
  ASSERT_TRUE(diverged->recorded && diverged->actual);
  EXPECT_EQ(diverged->recorded->kind, EventKind::Write);
  EXPECT_EQ(diverged->recorded->text, "write 0x00136a 46");
  EXPECT_EQ(DescribeCall(*diverged->actual).rfind("send write 0x00136a 46", 0), 0u);
  EXPECT_EQ(diverged->event, diverged->recorded->number);
  EXPECT_EQ(trace.events[diverged->event - 1].report, diverged->recorded->report);
  const std::vector<std::string> rows = SideBySide(diverged->recorded->report, diverged->actual->report);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].back(), '*') << "the crc differs";
  EXPECT_NE(rows[1].back(), '*');
}

TEST(Replay, ARunThatEndsEarlyOrGoesOnPastTheTraceDiverges) {
  Recording recording;
  Trace trace = recording.Run(Image(kShape));
  {
    Replay replay(trace);
    replay.script.Finish();  // nothing ran
    ASSERT_TRUE(replay.script.Diverged());
    EXPECT_FALSE(replay.script.Diverged()->actual);
    EXPECT_EQ(replay.script.Diverged()->event, 1u);
  }
  trace.events.resize(trace.events.size() / 2);
  Replay replay(trace);
  EXPECT_NE(replay.Run(Image(kShape)).kind, UpdateOutcomeKind::Success);
  ASSERT_TRUE(replay.script.Diverged());
  EXPECT_FALSE(replay.script.Diverged()->recorded);
  EXPECT_EQ(replay.script.Diverged()->event, trace.events.size() + 1);
}

// A run that looks further down a list than its recording did (the page stops at the first
// boot interface): past the recorded walk the list ends; anything else still diverges.
TEST(Replay, ALookupPastTheRecordedWalkIsTheListsEnd) {
  const auto lookup = [](std::uint32_t index) {
    // Appended, not prefixed: gcc 12 misreads "p" + std::string(...) as an overlapping copy.
    std::string path = "p";
    path += std::to_string(index);
    TraceEvent event{.kind = EventKind::Interface, .path = path};
    event.index = index;
    return event;
  };
  const TraceEvent list{.kind = EventKind::List};
  const TraceEvent open{.kind = EventKind::Open, .handle = 1, .path = "p1"};
  std::vector<TraceEvent> recorded = {list, lookup(0), lookup(1), open};
  for (std::size_t n = 0; n < recorded.size(); ++n) recorded[n].number = n + 1;

  struct Case {
    const char* what;
    std::vector<TraceEvent> calls;  // after the list and the lookups 0 and 1
    bool diverges;
  };
  const Case cases[] = {
      {"past the walk, then the recorded open", {lookup(2), lookup(3), open}, false},
      {"an index the walk did reach", {lookup(1)}, true},
      {"past the walk, then another open", {lookup(2), TraceEvent{.kind = EventKind::Open, .path = "p0"}}, true},
  };
  for (const Case& c : cases) {
    ReplayScript script(recorded, {.walksStopEarly = true});
    for (const TraceEvent& call : {list, lookup(0), lookup(1)}) ASSERT_TRUE(script.Take(call)) << c.what;
    for (const TraceEvent& call : c.calls) {
      const std::optional<TraceEvent> answer = script.Take(call);
      if (answer && call.kind == EventKind::Interface) {
        EXPECT_EQ(answer->entry, InterfaceList::Entry::Missing) << c.what;
      }
    }
    EXPECT_EQ(script.Diverged().has_value(), c.diverges) << c.what;
  }
  // A lookup with no list recorded before it is no walk of the recording's; and a recording
  // that walks every list to its end (ombrix-update's) answers no lookup it did not make.
  ReplayScript script({open}, {.walksStopEarly = true});
  EXPECT_FALSE(script.Take(lookup(0)));
  ReplayScript walksToTheEnd(recorded);
  for (const TraceEvent& call : {list, lookup(0), lookup(1)}) ASSERT_TRUE(walksToTheEnd.Take(call));
  EXPECT_FALSE(walksToTheEnd.Take(lookup(2)));
}

// A run over several controllers: each thread follows the recorded thread its first call chose,
// in the order the recording took them, whichever thread asks first; a trace of one thread is
// followed by every thread of the run.
TEST(Replay, EachThreadFollowsItsRecordedThreadInTheRecordedOrder) {
  const auto read = [](std::int64_t handle, std::uint32_t thread) {
    TraceEvent event{.kind = EventKind::Read, .thread = thread, .handle = handle};
    event.millis = 10;
    return event;
  };
  std::vector<TraceEvent> recorded;
  for (int round = 0; round < 50; ++round)
    for (std::uint32_t thread : {1u, 2u, 3u}) recorded.push_back(read(thread, thread));
  for (std::size_t n = 0; n < recorded.size(); ++n) recorded[n].number = n + 1;

  ReplayScript script(recorded);
  std::atomic<int> missed = 0;
  std::vector<std::thread> threads;
  for (std::int64_t handle : {3, 1, 2})  // started in another order than recorded
    threads.emplace_back([&, handle] {
      for (int round = 0; round < 50; ++round)
        if (!script.Take(read(handle, 0))) ++missed;
    });
  for (std::thread& thread : threads) thread.join();
  script.Finish();
  EXPECT_EQ(missed, 0);
  EXPECT_FALSE(script.Diverged());

  for (TraceEvent& event : recorded) event.thread = 1;
  ReplayScript oneThread(recorded);
  for (std::int64_t handle : {1, 2, 3}) {
    std::thread([&] { ASSERT_TRUE(oneThread.Take(read(handle, 0))); }).join();
  }
  EXPECT_FALSE(oneThread.Diverged());
}

}  // namespace
}  // namespace ombrix::trace
