// Matching a run against its recording, and the virtual timeline of the replay.
#include "trace/replay_script.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

#include <pthread.h>

#include "trace/report_words.h"

namespace ombrix::trace {

struct ThreadEndLink {
  explicit ThreadEndLink(ReplayScript* owner) : script(owner) {}
  std::mutex mutex;
  ReplayScript* script;  // null once the script is gone
};

namespace {

// Each thread that plays a script tells it when it ends: the station's watch waits for its
// workers to have ended, and a recorded call whose thread has ended will never be taken. A
// thread's number may come again for a later thread, which then starts afresh.
struct ThreadEnd {
  std::thread::id self = std::this_thread::get_id();
  std::vector<std::weak_ptr<ThreadEndLink>> links;
  ~ThreadEnd() {
    for (const std::weak_ptr<ThreadEndLink>& weak : links)
      if (const std::shared_ptr<ThreadEndLink> link = weak.lock()) {
        const std::lock_guard lock(link->mutex);
        if (link->script != nullptr) link->script->ThreadEnded(self);
      }
  }
};

// A thread's ThreadEnd lives on the heap under a thread key whose destructor ends it as the
// thread ends. Not a thread_local object: MinGW runs the destructors of those after the
// thread's storage is gone, where they read freed memory.
class ThreadEndKey {
 public:
  ThreadEndKey() { m_ready = pthread_key_create(&m_key, [](void* end) { delete static_cast<ThreadEnd*>(end); }) == 0; }
  ThreadEndKey(const ThreadEndKey&) = delete;
  ThreadEndKey& operator=(const ThreadEndKey&) = delete;
  // Kept for the life of the program: a thread may end after static objects are gone.
  ~ThreadEndKey() = default;

  // The calling thread's, made on its first call; null when the system has no key to give.
  ThreadEnd* Mine() {
    if (!m_ready) return nullptr;
    auto* end = static_cast<ThreadEnd*>(pthread_getspecific(m_key));
    if (end == nullptr) {
      end = new ThreadEnd;
      if (pthread_setspecific(m_key, end) != 0) {
        delete end;
        return nullptr;
      }
    }
    return end;
  }

 private:
  pthread_key_t m_key{};
  bool m_ready = false;
};

ThreadEnd* MyThreadEnd() {
  static ThreadEndKey* const key = new ThreadEndKey;  // never destroyed, see above
  return key->Mine();
}

constexpr std::size_t kNoThread = std::numeric_limits<std::size_t>::max();

}  // namespace

ReplayScript::ReplayScript(std::vector<TraceEvent> events, ReplayRules rules)
    : m_events(std::move(events)),
      m_rules(rules),
      m_threadOfCall(m_events.size(), kNoThread),
      m_lastProgress(std::chrono::steady_clock::now()),
      m_endLink(std::make_shared<ThreadEndLink>(this)) {
  std::map<std::uint32_t, std::size_t> dense;  // a recorded thread's number -> its place in m_recorded
  for (std::size_t at = 0; at < m_events.size(); ++at) {
    if (!IsCall(m_events[at].kind)) continue;
    const std::size_t thread = dense.try_emplace(m_events[at].thread, dense.size()).first->second;
    if (thread == m_recorded.size()) m_recorded.emplace_back();
    m_recorded[thread].calls.push_back(at);
    m_threadOfCall[at] = thread;
  }
  while (m_frontier < m_events.size() && m_threadOfCall[m_frontier] == kNoThread) ++m_frontier;
}

ReplayScript::~ReplayScript() {
  const std::lock_guard lock(m_endLink->mutex);
  m_endLink->script = nullptr;
}

bool ReplayScript::Matches(const TraceEvent& recorded, const TraceEvent& call) const {
  if (recorded.kind != call.kind) return false;
  switch (call.kind) {
    case EventKind::List:
      return true;
    case EventKind::Interface:
      return recorded.index == call.index;
    case EventKind::Open:
      return recorded.path == call.path;
    case EventKind::Attributes:
    case EventKind::Discard:
    case EventKind::Close:
      return recorded.handle == call.handle;
    case EventKind::Write:
      return recorded.handle == call.handle && recorded.millis == call.millis && recorded.report == call.report;
    case EventKind::Read:
      return recorded.handle == call.handle && recorded.millis == call.millis;
    case EventKind::Wait:
    case EventKind::Change:
      return recorded.millis == call.millis;
    case EventKind::Notice:
    case EventKind::Outcome:
      return false;
  }
  return false;
}

std::optional<TraceEvent> ReplayScript::PastTheRecordedWalk(const TraceEvent& call, std::size_t next) const {
  if (!m_rules.walksStopEarly || call.kind != EventKind::Interface || m_events[next].kind == EventKind::Interface)
    return std::nullopt;
  // The list this lookup belongs to is the thread's last one recorded before `next`; its lookups
  // all came before `next`, at lower indexes, when the recording stopped looking before this one.
  const std::uint32_t thread = m_events[next].thread;
  for (std::size_t at = next; at-- > 0;) {
    const TraceEvent& earlier = m_events[at];
    if (earlier.thread != thread) continue;
    if (earlier.kind == EventKind::List) {
      TraceEvent end = call;
      end.entry = InterfaceList::Entry::Missing;
      end.number = 0;
      return end;
    }
    if (earlier.kind == EventKind::Interface && earlier.index >= call.index) return std::nullopt;
  }
  return std::nullopt;  // no list recorded before it
}

ReplayScript::RunThread& ReplayScript::Caller() {
  std::unique_ptr<RunThread>& slot = m_threads[std::this_thread::get_id()];
  if (!slot) {
    slot = std::make_unique<RunThread>();
    slot->now = m_now;  // a thread comes in at the time the run has reached
    if (ThreadEnd* const end = MyThreadEnd()) {
      std::erase_if(end->links, [](const std::weak_ptr<ThreadEndLink>& link) { return link.expired(); });
      end->links.push_back(m_endLink);
    }
  }
  return *slot;
}

void ReplayScript::Begin(RunThread& thread) {
  if (m_recorded.size() == 1) {
    // A recording of one thread: every thread of the run plays it, one after another.
    thread.started = true;
    thread.history = m_recorded[0].taken;
    thread.playing = 0;
    thread.candidates = {0};
  } else if (!thread.started) {
    thread.started = true;
    for (std::size_t recorded = 0; recorded < m_recorded.size(); ++recorded) thread.candidates.push_back(recorded);
  }
}

std::optional<std::size_t> ReplayScript::NextOf(const RunThread& thread) const {
  if (!thread.playing) return std::nullopt;
  const RecordedThread& recorded = m_recorded[*thread.playing];
  if (recorded.calls.size() <= thread.history) return std::nullopt;
  return recorded.calls[thread.history];
}

bool ReplayScript::Choose(RunThread& thread, const TraceEvent& call) {
  if (const std::optional<std::size_t> next = NextOf(thread); next && Matches(m_events[*next], call)) return true;
  if (m_recorded.size() == 1) return false;
  // Another recorded thread that did what this one did so far, and whose next call is this: one
  // no thread plays yet, or one whose player has taken only what this one's recorded thread did
  // as well (the workers' walks of one list, each taken by whichever asked first). Players and
  // places change over; the calls taken stay the same calls.
  if (!thread.playing && Adopt(thread, call)) return true;
  const std::size_t place = thread.history;
  std::optional<std::size_t> chosen;
  for (const std::size_t candidate : thread.candidates) {
    const RecordedThread& recorded = m_recorded[candidate];
    if (candidate == thread.playing || recorded.calls.size() <= place || !Matches(m_events[recorded.calls[place]], call))
      continue;
    if (const RunThread* other = recorded.player) {
      if (!thread.playing) continue;  // nothing to give it in exchange
      const auto& theirs = other->candidates;
      if (std::find(theirs.begin(), theirs.end(), *thread.playing) == theirs.end()) continue;
      const RecordedThread& mine = m_recorded[*thread.playing];
      if (other->waiting != nullptr &&
          (mine.calls.size() <= other->history || !Matches(m_events[mine.calls[other->history]], *other->waiting)))
        continue;  // it waits for a call that mine does not make there
    } else if (recorded.taken != 0) {
      continue;  // its player has ended: only a thread starting afresh takes it up (Adopt)
    }
    if (!chosen || recorded.calls[place] < m_recorded[*chosen].calls[place]) chosen = candidate;
  }
  if (!chosen) return false;
  RecordedThread& taking = m_recorded[*chosen];
  RunThread* other = taking.player;
  if (thread.playing) {
    RecordedThread& leaving = m_recorded[*thread.playing];
    leaving.player = other;
    leaving.taken = other != nullptr ? other->history : 0;
    if (other != nullptr) other->playing = thread.playing;
  }
  taking.player = &thread;
  taking.taken = place;
  thread.playing = chosen;
  MoveFrontier();
  Wake();
  return true;
}

bool ReplayScript::Adopt(RunThread& thread, const TraceEvent& call) {
  // A recorded thread whose player ended before all its calls were taken, next to be taken as
  // the earliest of them all, and this call: the thread that took up its number in the
  // recording. (A thread starting afresh, one nobody plays yet, is Choose's to take.)
  std::optional<std::size_t> orphan;
  for (std::size_t candidate = 0; candidate < m_recorded.size(); ++candidate) {
    const RecordedThread& recorded = m_recorded[candidate];
    if (recorded.player != nullptr || recorded.taken == 0 || recorded.taken >= recorded.calls.size() ||
        !Matches(m_events[recorded.calls[recorded.taken]], call))
      continue;
    if (!orphan || recorded.calls[recorded.taken] < m_recorded[*orphan].calls[m_recorded[*orphan].taken]) orphan = candidate;
  }
  if (!orphan) return false;
  // One that starts afresh and is earlier is the one this call belongs to.
  for (const RecordedThread& recorded : m_recorded)
    if (recorded.player == nullptr && recorded.taken == 0 && !recorded.calls.empty() &&
        recorded.calls[0] < m_recorded[*orphan].calls[m_recorded[*orphan].taken] && Matches(m_events[recorded.calls[0]], call))
      return false;
  RecordedThread& adopted = m_recorded[*orphan];
  adopted.player = &thread;
  thread.playing = orphan;
  thread.history = adopted.taken;
  thread.candidates = {*orphan};
  MoveFrontier();
  Wake();
  return true;
}

void ReplayScript::MoveFrontier() {
  m_frontier = m_events.size();
  for (const RecordedThread& recorded : m_recorded)
    if (recorded.taken < recorded.calls.size()) m_frontier = std::min(m_frontier, recorded.calls[recorded.taken]);
}

const TraceEvent& ReplayScript::TakeFrontier(std::unique_lock<std::mutex>& lock, RunThread& thread) {
  const std::size_t played = *thread.playing;
  const TraceEvent& taken = m_events[m_recorded[played].calls[thread.history]];
  const std::size_t place = thread.history++;
  m_recorded[played].taken = thread.history;
  // What it did so far still fits only the recorded threads that did the same.
  if (thread.candidates.size() > 1)
    std::erase_if(thread.candidates, [&](std::size_t other) {
      const RecordedThread& recorded = m_recorded[other];
      return other != played && (recorded.calls.size() <= place || !SameCall(m_events[recorded.calls[place]], taken));
    });
  MoveFrontier();
  m_lastProgress = std::chrono::steady_clock::now();
  thread.now = std::max(thread.now, taken.time);
  m_now = std::max(m_now, taken.time);
  // Woken with the lock let go, so that it does not wake only to wait for the lock.
  std::shared_ptr<std::condition_variable> next;
  Wake(&next);
  lock.unlock();
  if (next) next->notify_one();
  return taken;  // the recording's, which never changes
}

void ReplayScript::Wake(std::shared_ptr<std::condition_variable>* later) {
  if (m_divergence || m_frontier == m_events.size()) {
    for (const auto& [id, thread] : m_threads)
      if (thread->waiting != nullptr) thread->wake->notify_one();
    return;
  }
  RunThread* player = m_recorded[m_threadOfCall[m_frontier]].player;
  if (player == nullptr || player->waiting == nullptr) return;
  if (later != nullptr)
    *later = player->wake;
  else
    player->wake->notify_one();
}

void ReplayScript::Diverge(std::optional<std::size_t> recorded, const TraceEvent* actual) {
  if (m_divergence) return;
  Divergence divergence;
  divergence.event = recorded ? m_events[*recorded].number : m_events.size() + 1;
  if (recorded) divergence.recorded = m_events[*recorded];
  if (actual != nullptr) divergence.actual = *actual;
  m_divergence = std::move(divergence);
  for (const auto& [id, thread] : m_threads)
    if (thread->waiting != nullptr) thread->wake->notify_one();
}

bool ReplayScript::WaitForProgress(std::unique_lock<std::mutex>& lock, RunThread& caller) {
  caller.wake->wait_until(lock, m_lastProgress + kStallBound);
  return m_divergence || std::chrono::steady_clock::now() < m_lastProgress + kStallBound;
}

std::optional<TraceEvent> ReplayScript::WatchPastItsEnd(std::unique_lock<std::mutex>& lock, RunThread& caller,
                                                        const TraceEvent& call) {
  const auto othersEnded = [&] {
    return std::all_of(m_threads.begin(), m_threads.end(),
                       [&](const auto& entry) { return entry.second.get() == &caller || !entry.second->started; });
  };
  caller.waiting = &call;
  while (!m_divergence && (m_frontier < m_events.size() || !othersEnded())) {
    Wake();
    if (!m_divergence && !WaitForProgress(lock, caller)) Diverge(std::nullopt, &call);
  }
  caller.waiting = nullptr;
  if (m_divergence) return std::nullopt;
  if (++caller.pastEndAnswers > kPastEndAnswers) {
    Diverge(std::nullopt, &call);
    return std::nullopt;
  }
  TraceEvent quiet = call;
  quiet.word = kChangeWords[1].second;  // timed out
  quiet.number = 0;
  caller.now += std::max<std::int64_t>(call.millis, 0);
  m_now = std::max(m_now, caller.now);
  return quiet;
}

std::optional<TraceEvent> ReplayScript::Take(const TraceEvent& call) {
  std::unique_lock lock(m_mutex);
  RunThread& caller = Caller();
  Begin(caller);
  for (;;) {
    if (m_divergence) return std::nullopt;
    if (!Choose(caller, call)) {
      const std::optional<std::size_t> expected = NextOf(caller);
      if (expected)
        if (std::optional<TraceEvent> end = PastTheRecordedWalk(call, *expected)) return end;
      if (!expected && call.kind == EventKind::Change) return WatchPastItsEnd(lock, caller, call);
      Diverge(expected, &call);
      return std::nullopt;
    }
    if (NextOf(caller) == m_frontier) return TakeFrontier(lock, caller);
    // Its turn comes once the calls recorded before it are taken. Meanwhile another thread may
    // change places with it: it then plays another recorded thread, whose next call is this too.
    caller.waiting = &call;
    while (!m_divergence && NextOf(caller) != m_frontier && WaitForProgress(lock, caller)) {
    }
    caller.waiting = nullptr;
    if (m_divergence) return std::nullopt;
    if (NextOf(caller) == m_frontier) return TakeFrontier(lock, caller);
    Diverge(m_frontier < m_events.size() ? std::optional(m_frontier) : std::nullopt, nullptr);
  }
}

void ReplayScript::ThreadEnded(std::thread::id thread) {
  const std::lock_guard lock(m_mutex);
  const auto found = m_threads.find(thread);
  if (found == m_threads.end()) return;
  RunThread& ended = *found->second;
  // What is left of its recorded thread waits for a thread that starts later (a trace whose
  // threads were numbered by the system's ids took a later thread with the same id for this
  // one), or for the run's end, which tells what was not taken.
  if (ended.playing && m_recorded.size() > 1) m_recorded[*ended.playing].player = nullptr;
  m_threads.erase(found);
  m_lastProgress = std::chrono::steady_clock::now();
  Wake();
}

void ReplayScript::Sleep(std::chrono::milliseconds duration) {
  TraceEvent call;
  call.kind = EventKind::Wait;
  call.millis = duration.count();
  const std::int64_t before = Now().count();
  Take(call);  // a wait that is not the next call diverges; time passes all the same
  const std::lock_guard lock(m_mutex);
  // A run's own sleeps are bounded, the trace's times too (its reader refuses larger ones): the
  // sum stays far from overflow, and is held below it all the same.
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const std::int64_t later = duration.count() > most - before ? most : before + std::max<std::int64_t>(duration.count(), 0);
  RunThread& caller = Caller();
  caller.now = std::max(caller.now, later);
  m_now = std::max(m_now, caller.now);
}

std::chrono::milliseconds ReplayScript::Now() {
  const std::lock_guard lock(m_mutex);
  return std::chrono::milliseconds{Caller().now};
}

void ReplayScript::Finish() {
  const std::lock_guard lock(m_mutex);
  // The earliest call the recording made that this run did not. A watch's last waits that saw
  // nothing come are no such call: the recording's watch looked once more before it saw its
  // workers end, where this run's saw them end sooner.
  std::optional<std::size_t> earliest;
  for (const RecordedThread& recorded : m_recorded)
    for (std::size_t place = recorded.taken; place < recorded.calls.size(); ++place) {
      const TraceEvent& left = m_events[recorded.calls[place]];
      if (left.kind == EventKind::Change && left.word == kChangeWords[1].second) continue;
      earliest = std::min(earliest.value_or(m_events.size()), recorded.calls[place]);
      break;
    }
  if (earliest) Diverge(earliest, nullptr);
}

std::optional<Divergence> ReplayScript::Diverged() const {
  const std::lock_guard lock(m_mutex);
  return m_divergence;
}

std::optional<TraceEvent> ReplayScript::RecordedOutcome() const {
  for (auto event = m_events.rbegin(); event != m_events.rend(); ++event)
    if (event->kind == EventKind::Outcome) return *event;
  return std::nullopt;
}

std::string DescribeCall(const TraceEvent& call) {
  const std::string handle = " on handle " + std::to_string(call.handle);
  switch (call.kind) {
    case EventKind::List: return "list the interfaces";
    case EventKind::Interface: return "interface " + std::to_string(call.index) + " of the list";
    case EventKind::Open: return "open " + call.path;
    case EventKind::Attributes: return "read the ids" + handle;
    case EventKind::Write: return "send " + DescribeRequest(call.report) + handle;
    case EventKind::Read: return "read" + handle + ", waiting " + std::to_string(call.millis) + " ms";
    case EventKind::Discard: return "discard input" + handle;
    case EventKind::Close: return "close" + handle;
    case EventKind::Wait: return "wait " + std::to_string(call.millis) + " ms";
    case EventKind::Change: return "wait up to " + std::to_string(call.millis) + " ms for devices to change";
    case EventKind::Notice: return "notice " + call.text;
    case EventKind::Outcome: return "outcome " + call.word;
  }
  return {};
}

std::vector<std::string> SideBySide(const std::vector<std::uint8_t>& left, const std::vector<std::uint8_t>& right) {
  constexpr std::size_t kRow = 16;
  const auto half = [](const std::vector<std::uint8_t>& bytes, std::size_t from) {
    std::string text;
    for (std::size_t at = from; at < from + kRow; ++at) {
      char cell[4];
      if (at < bytes.size())
        std::snprintf(cell, sizeof cell, "%02x ", bytes[at]);
      else
        std::snprintf(cell, sizeof cell, "   ");
      text += cell;
    }
    return text;
  };
  std::vector<std::string> rows;
  const std::size_t length = std::max(left.size(), right.size());
  for (std::size_t from = 0; from < length; from += kRow) {
    const auto slice = [&](const std::vector<std::uint8_t>& bytes) {
      const std::size_t begin = std::min(from, bytes.size());
      const std::size_t end = std::min(from + kRow, bytes.size());
      return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
    };
    char offset[24];
    std::snprintf(offset, sizeof offset, "%04zx", from);
    const bool differs = slice(left) != slice(right);
    std::string row = std::string(offset) + "  " + half(left, from) + " |  " + half(right, from);
    while (row.back() == ' ') row.pop_back();
    rows.push_back(row + (differs ? "  *" : ""));
  }
  return rows;
}

}  // namespace ombrix::trace
