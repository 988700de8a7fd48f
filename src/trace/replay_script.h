#pragma once
// The replay's side of a trace: the calls a run makes are matched, one by one and in order,
// against the calls the trace recorded; each one that matches is answered with what was
// recorded, and the run's time follows the trace's (a virtual timeline: a read that waited
// 3 s in the recording has waited 3 s when the replay takes it, at once). The first call that
// differs ends the replay: it is kept as a divergence (the event number, what was recorded and
// what this run did) and every call after it is answered with nothing. Thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trace/trace_event.h"

namespace ombrix::trace {

struct Divergence {
  // The recorded event the run's call was matched against; nullopt when the trace had no
  // call left (the run went on past the end of the recording).
  std::optional<TraceEvent> recorded;
  // The call this run made; nullopt when the run ended while the trace went on.
  std::optional<TraceEvent> actual;
  // The event number of `recorded` (or one past the last event when the trace had ended).
  std::uint64_t event = 0;
};

// What the replay allows for, from what the recording was.
struct ReplayRules {
  // The recording stopped looking down a list at the interface it took (the page's), so a
  // lookup past where it stopped is the list's end rather than a divergence.
  bool walksStopEarly = false;
};

class ReplayScript {
 public:
  explicit ReplayScript(std::vector<TraceEvent> events, ReplayRules rules = {});

  // Matches the run's call against the next recorded call (notices and the outcome are passed
  // over). The call's kind must match, and what it asks: the index of a list entry, the path
  // opened, the handle, a written report byte for byte, the waits of a write or a read, the
  // length of a sleep, the bound of a wait for devices. The recorded event when it matches;
  // otherwise nullopt, and the replay has diverged (nullopt for every call from then on). Each
  // thread of the run follows one thread of the recording (the calls of a run over several
  // controllers interleave as the system gave turns, once one way and once another): its calls
  // are matched against that thread's, in their order; a thread's first call chooses it. A call
  // waits (at most kTurnBound) until the calls other threads made before it are taken. A wait
  // for devices past the end of its thread's recording, once the others' calls are all taken,
  // is answered as timed out for a bounded while: the recording's watch ended there, having
  // seen the others end, which this run's is yet to see.
  // Under `walksStopEarly`, a list lookup at an index the recording never reached, once its walk
  // of that list ended, answers as the end of the list.
  std::optional<TraceEvent> Take(const TraceEvent& call);
  // Sleeps `duration` on the timeline: the recorded wait when it is next, else time simply
  // passes (after a divergence a waiting loop still ends).
  void Sleep(std::chrono::milliseconds duration);
  // The calling thread's timeline: the time of its last call taken, or later by its sleeps since
  // (a thread that has taken none yet starts at the latest time any thread has reached).
  std::chrono::milliseconds Now();

  // Called once the run has ended: a trace with calls left over diverges there.
  void Finish();
  std::optional<Divergence> Diverged() const;
  // The outcome the trace recorded, when it has one.
  std::optional<TraceEvent> RecordedOutcome() const;

 private:
  // A thread of this run: the recorded thread it follows (once its first call chose one), and
  // its time.
  struct RunThread {
    std::optional<std::uint32_t> recorded{};
    std::int64_t now = 0;
    // Until when its waits for devices past the end of its recording are answered (see
    // WatchPastItsEnd); set by the first.
    std::optional<std::chrono::steady_clock::time_point> watchPastEnd{};
  };

  // The next recorded call of `thread` not taken yet; m_events.size() when none is left.
  std::size_t NextCallOf(std::uint32_t thread);
  // The earliest call not taken yet of any recorded thread but `thread`.
  std::size_t EarliestCallOfOthers(std::uint32_t thread);
  bool Matches(const TraceEvent& recorded, const TraceEvent& call) const;
  // A run that looks further down a list than a recording that stopped early (the page stops at
  // the first boot interface, ombrix-update walks every one): the trace knows nothing past
  // where it stopped, so that lookup is the list's end. Takes nothing from the trace.
  std::optional<TraceEvent> PastTheRecordedWalk(const TraceEvent& call, std::size_t next) const;
  RunThread& Caller();
  // A wait for devices after the caller's recorded thread has no call left: answered as timed
  // out (taking nothing) once the other threads' calls are all taken, for at most kTurnBound;
  // nullopt (a divergence) otherwise.
  std::optional<TraceEvent> WatchPastItsEnd(std::unique_lock<std::mutex>& lock, RunThread& caller, const TraceEvent& call);

  // How long a call waits for the calls other threads made before it.
  static constexpr std::chrono::seconds kTurnBound{5};

  const std::vector<TraceEvent> m_events;
  const ReplayRules m_rules;
  mutable std::mutex m_mutex;
  std::condition_variable m_turn;  // a call was taken, or the replay diverged
  std::map<std::uint32_t, std::size_t> m_cursor;  // each recorded thread's place in m_events
  std::map<std::thread::id, RunThread> m_threads;
  std::int64_t m_now = 0;  // the latest time any thread has reached
  std::optional<Divergence> m_divergence;
};

// A call's description in words, as a person compares two of them: "send write 0x00102e 46 on
// handle 5", "read on handle 5, waiting 3000 ms", "open sim-1/if2".
std::string DescribeCall(const TraceEvent& call);

// Two reports side by side, 16 bytes a row, the rows that differ marked with '*':
//   "0000  81 05 c3 00 ...  |  81 05 c3 00 ... *"
std::vector<std::string> SideBySide(const std::vector<std::uint8_t>& left, const std::vector<std::uint8_t>& right);

}  // namespace ombrix::trace
