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
#include <memory>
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

// What links a script to the threads that played it, so each can tell it its end.
struct ThreadEndLink;

class ReplayScript {
 public:
  explicit ReplayScript(std::vector<TraceEvent> events, ReplayRules rules = {});
  ~ReplayScript();
  ReplayScript(const ReplayScript&) = delete;
  ReplayScript& operator=(const ReplayScript&) = delete;

  // Matches the run's call against the recording (notices and the outcome are passed over).
  // The call's kind must match, and what it asks: the index of a list entry, the path opened,
  // the handle, a written report byte for byte, the waits of a write or a read, the length of a
  // sleep, the bound of a wait for devices. The recorded event when it matches; otherwise
  // nullopt, and the replay has diverged (nullopt for every call from then on).
  //
  // The calls are taken in the order recorded, whichever threads make them: a call waits until
  // the calls recorded before it are taken, and nothing but another thread's call moves it on
  // (never the real clock). Each thread of the run plays one thread of the recording, matching
  // its calls in their order; which one is told by what it does, not by when it first calls:
  // the workers of a run over several controllers walk the same list before each opens its own,
  // so until a thread's calls differ from those of other recorded threads it may play any of
  // them. A trace of one thread is played by every thread of the run.
  //
  // A wait for devices past the end of its thread's recording is answered as timed out once
  // every recorded call is taken and the run's other threads have ended (the recording's watch
  // ended there, having seen them end, which this run's is yet to see); at most
  // kPastEndAnswers times.
  // Under `walksStopEarly`, a list lookup at an index the recording never reached, once its walk
  // of that list ended, answers as the end of the list.
  // A run that takes no call at all for kStallBound (the recorded thread whose call is next is
  // one the run never starts, or one whose thread ended early and nothing took up) diverges
  // there; one that ends with recorded calls left diverges at the earliest (Finish).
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

  // How long the replay waits without any call taken before it gives up on the recorded thread
  // whose turn it is: a guard against a run that never starts it, never a pace.
  static constexpr std::chrono::seconds kStallBound{10};
  // How often a wait for devices past the end of its recording is answered.
  static constexpr int kPastEndAnswers = 1000;

  // Told by a thread of the run as it ends (see ThreadEnd in the source).
  void ThreadEnded(std::thread::id thread);

 private:
  struct RunThread;
  // A thread of the recording: its calls (indexes into m_events), how many are taken, and the
  // thread of the run that plays it (null: none yet, and then none of its calls is taken).
  struct RecordedThread {
    std::vector<std::size_t> calls{};
    std::size_t taken = 0;
    RunThread* player = nullptr;
  };
  // A thread of this run.
  struct RunThread {
    bool started = false;     // it has asked for a call: `candidates` holds something
    std::size_t history = 0;  // calls it took
    // The recorded thread it plays (its `taken` is `history`), once it took a call.
    std::optional<std::size_t> playing{};
    // The recorded threads whose first `history` calls are the ones it took (the same calls,
    // answered the same): those it may play instead.
    std::vector<std::size_t> candidates{};
    std::int64_t now = 0;  // its time
    int pastEndAnswers = 0;
    const TraceEvent* waiting = nullptr;  // the call it waits to take, while it waits
    // Its turn may have come. Shared, so that the thread that took the call before it wakes it
    // once it has let the lock go.
    std::shared_ptr<std::condition_variable> wake = std::make_shared<std::condition_variable>();
  };

  RunThread& Caller();
  // Makes `thread` one that plays the recording, from its first call on.
  void Begin(RunThread& thread);
  // Makes `thread` play a recorded thread whose next call is `call`: the one it plays, or one it
  // may play instead (see Take). False when there is none.
  bool Choose(RunThread& thread, const TraceEvent& call);
  // A thread's first call that takes up a recorded thread whose player has ended, where it
  // stopped. False when there is none.
  bool Adopt(RunThread& thread, const TraceEvent& call);
  // The next recorded call of the thread `thread` plays, when it has one.
  std::optional<std::size_t> NextOf(const RunThread& thread) const;
  // The earliest recorded call not taken; m_events.size() when none is left.
  void MoveFrontier();
  // Takes the frontier's call for `thread`, which plays its recorded thread, and wakes the
  // thread whose call is next once the lock is let go.
  const TraceEvent& TakeFrontier(std::unique_lock<std::mutex>& lock, RunThread& thread);
  // Wakes the thread whose call is the frontier's (into `later`, when given, for the caller to
  // wake once it let the lock go), or every waiting one once the replay ended.
  void Wake(std::shared_ptr<std::condition_variable>* later = nullptr);
  std::optional<TraceEvent> WatchPastItsEnd(std::unique_lock<std::mutex>& lock, RunThread& caller, const TraceEvent& call);
  bool Matches(const TraceEvent& recorded, const TraceEvent& call) const;
  // A run that looks further down a list than a recording that stopped early (the page stops at
  // the first boot interface, ombrix-update walks every one): the trace knows nothing past
  // where it stopped, so that lookup is the list's end. Takes nothing from the trace.
  std::optional<TraceEvent> PastTheRecordedWalk(const TraceEvent& call, std::size_t next) const;
  void Diverge(std::optional<std::size_t> recorded, const TraceEvent* actual);
  // Waits on `caller.wake` for at most what is left of kStallBound since the last call taken;
  // false once the bound has passed with none taken.
  bool WaitForProgress(std::unique_lock<std::mutex>& lock, RunThread& caller);

  const std::vector<TraceEvent> m_events;
  const ReplayRules m_rules;
  std::vector<RecordedThread> m_recorded;
  std::vector<std::size_t> m_threadOfCall;  // each call's recorded thread (index into m_recorded)
  mutable std::mutex m_mutex;
  std::size_t m_frontier = 0;  // the earliest call not taken (m_events.size(): none left)
  std::chrono::steady_clock::time_point m_lastProgress;
  std::map<std::thread::id, std::unique_ptr<RunThread>> m_threads;
  std::int64_t m_now = 0;  // the latest time any thread has reached
  std::optional<Divergence> m_divergence;
  std::shared_ptr<ThreadEndLink> m_endLink;
};

// A call's description in words, as a person compares two of them: "send write 0x00102e 46 on
// handle 5", "read on handle 5, waiting 3000 ms", "open sim-1/if2".
std::string DescribeCall(const TraceEvent& call);

// Two reports side by side, 16 bytes a row, the rows that differ marked with '*':
//   "0000  81 05 c3 00 ...  |  81 05 c3 00 ... *"
std::vector<std::string> SideBySide(const std::vector<std::uint8_t>& left, const std::vector<std::uint8_t>& right);

}  // namespace ombrix::trace
