// A whole update recorded through the decorators over the simulated controller, then replayed
// from its trace alone: the same outcome at the same virtual time, and the first request that
// differs (another image) stops the replay at its event with both reports.
#include <gtest/gtest.h>

#include <algorithm>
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

// A notice is about the request its exchange wrote: a compare without an answer names its
// block, a refused piece its own address.
TEST(Replay, EachNoticeCarriesTheAddressOfItsRequest) {
  using sim::FaultKind;
  const struct {
    sim::Fault fault;
    const char* notice;
    std::uint32_t address;
  } cases[] = {
      {{.kind = FaultKind::NoAnswer, .command = sim::sim_command::compareBlockCrc, .addressFrom = 2 * sim::kSimBlockSize},
       "no-answer", 2 * sim::kSimBlockSize},
      {{.kind = FaultKind::NoAnswer, .command = sim::sim_command::eraseFlash, .addressFrom = 3 * sim::kSimBlockSize},
       "no-answer", 3 * sim::kSimBlockSize},
      {{.kind = FaultKind::Refuse, .command = sim::sim_command::writeFirmware, .times = -1, .addressFrom = 4096},
       "command-failed",
       4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice + std::to_string(c.address));
    Recording recording({c.fault});
    const Trace trace = recording.Run(Image(kShape));
    const auto notice = std::find_if(trace.events.begin(), trace.events.end(),
                                     [](const TraceEvent& event) { return event.kind == EventKind::Notice; });
    ASSERT_NE(notice, trace.events.end());
    EXPECT_EQ(notice->word, c.notice);
    EXPECT_EQ(notice->address, c.address);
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


// The workers of a station walk one list before each opens its own controller, so a worker's
// first calls do not tell which recorded worker it is: whichever asks first takes the first
// recorded walk, and the threads change places once their calls differ. However the threads
// start and run, each ends with its own controller's calls, in the recorded order.
TEST(Replay, WorkersThatWalkOneListEachFindTheirOwnRecordedThread) {
  constexpr int kWorkers = 6;
  const auto lookup = [](std::uint32_t thread, std::uint32_t index) {
    TraceEvent event{.kind = EventKind::Interface, .thread = thread, .path = "sim-" + std::to_string(index) + "/if2"};
    event.index = index;
    return event;
  };
  // Worker w walks entries 0..w, then opens its own; the walks interleave as a system ran them.
  std::vector<std::vector<TraceEvent>> own(kWorkers);
  for (std::uint32_t w = 0; w < kWorkers; ++w) {
    const std::uint32_t thread = w + 2;
    own[w].push_back({.kind = EventKind::List, .thread = thread});
    for (std::uint32_t index = 0; index <= w; ++index) own[w].push_back(lookup(thread, index));
    own[w].push_back({.kind = EventKind::Open, .thread = thread, .handle = w + 1, .path = lookup(0, w).path});
    for (int read = 0; read < 20; ++read) {
      TraceEvent answer{.kind = EventKind::Read, .thread = thread, .handle = w + 1};
      answer.millis = 3000;
      own[w].push_back(answer);
    }
  }
  std::vector<TraceEvent> recorded = {{.kind = EventKind::List, .thread = 1}};
  for (std::size_t round = 0, left = 1; left > 0; ++round) {
    left = 0;
    for (std::size_t w = kWorkers; w-- > 0;)
      if (round < own[w].size()) recorded.push_back(own[w][round]), left += round + 1 < own[w].size();
  }
  for (std::size_t n = 0; n < recorded.size(); ++n) recorded[n].number = n + 1;

  for (int attempt = 0; attempt < 20; ++attempt) {
    ReplayScript script(recorded);
    ASSERT_TRUE(script.Take({.kind = EventKind::List}));
    std::atomic<int> missed = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
      const int w = (i * 5 + attempt) % kWorkers;  // started in another order each time
      workers.emplace_back([&, w] {
        for (TraceEvent call : own[w]) {
          call.thread = 0;
          if (!script.Take(call)) ++missed;
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    script.Finish();
    EXPECT_EQ(missed, 0);
    EXPECT_FALSE(script.Diverged()) << DescribeCall(*script.Diverged()->recorded);
  }
}

// What ends a replay over several threads is the run's own course, never the real clock: a
// thread that ends while its recorded thread goes on, a station's watch that looks once more
// (or once less) than the recording's did, before and after its workers ended.
TEST(Replay, AThreadsEndAndAWatchPastItsRecordingAreToldByTheRunAlone) {
  const TraceEvent read{.kind = EventKind::Read, .thread = 2, .handle = 1};
  TraceEvent quiet{.kind = EventKind::Change, .word = "timed-out"};
  quiet.millis = 100;
  std::vector<TraceEvent> recorded = {{.kind = EventKind::List}, read, read, quiet, quiet};
  for (std::size_t n = 0; n < recorded.size(); ++n) recorded[n].number = n + 1;

  {  // the worker ends after one of its two reads: a thread that starts later takes up the
     // other (as when the recording gave it the number of the one that ended)
    ReplayScript script(recorded);
    ASSERT_TRUE(script.Take({.kind = EventKind::List}));
    for (int i = 0; i < 2; ++i)
      std::thread([&] { EXPECT_TRUE(script.Take({.kind = EventKind::Read, .handle = 1})); }).join();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(script.Take(quiet));
    script.Finish();
    EXPECT_FALSE(script.Diverged());
  }
  {  // ... and none does: the run's end tells the read it left
    ReplayScript script(recorded);
    ASSERT_TRUE(script.Take({.kind = EventKind::List}));
    std::thread([&] { EXPECT_TRUE(script.Take({.kind = EventKind::Read, .handle = 1})); }).join();
    script.Finish();
    ASSERT_TRUE(script.Diverged());
    EXPECT_EQ(script.Diverged()->event, 3u);
    EXPECT_FALSE(script.Diverged()->actual);
  }
  {  // the watch runs ahead of the worker: it waits for it, then is told nothing came until the
     // worker has ended, however often it asks, up to its bound
    ReplayScript script(recorded);
    ASSERT_TRUE(script.Take({.kind = EventKind::List}));
    std::thread worker([&] {
      for (int i = 0; i < 2; ++i) EXPECT_TRUE(script.Take({.kind = EventKind::Read, .handle = 1}));
    });
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(script.Take(quiet));
    const std::optional<TraceEvent> past = script.Take(quiet);
    ASSERT_TRUE(past);
    EXPECT_EQ(past->word, "timed-out");
    worker.join();
    for (int i = 1; i < ReplayScript::kPastEndAnswers; ++i) ASSERT_TRUE(script.Take(quiet));
    EXPECT_FALSE(script.Take(quiet)) << "a watch that never ends";
  }
  {  // the watch saw its worker end sooner: its last look, which saw nothing, is not missed
    ReplayScript script(recorded);
    ASSERT_TRUE(script.Take({.kind = EventKind::List}));
    std::thread([&] {
      for (int i = 0; i < 2; ++i) EXPECT_TRUE(script.Take({.kind = EventKind::Read, .handle = 1}));
    }).join();
    EXPECT_TRUE(script.Take(quiet));
    script.Finish();
    EXPECT_FALSE(script.Diverged());
  }
}

}  // namespace
}  // namespace ombrix::trace
