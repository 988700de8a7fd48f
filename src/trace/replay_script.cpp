// Matching a run against its recording, and the virtual timeline of the replay.
#include "trace/replay_script.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

#include "trace/report_words.h"

namespace ombrix::trace {

ReplayScript::ReplayScript(std::vector<TraceEvent> events, ReplayRules rules)
    : m_events(std::move(events)), m_rules(rules) {
  for (const TraceEvent& event : m_events)
    if (IsCall(event.kind)) m_cursor.emplace(event.thread, 0);
}

std::size_t ReplayScript::NextCallOf(std::uint32_t thread) {
  std::size_t& next = m_cursor[thread];
  while (next < m_events.size() && (m_events[next].thread != thread || !IsCall(m_events[next].kind))) ++next;
  return next;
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
  const auto [state, added] = m_threads.try_emplace(std::this_thread::get_id());
  if (added) state->second.now = m_now;  // a thread comes in at the time the run has reached
  return state->second;
}

std::size_t ReplayScript::EarliestCallOfOthers(std::uint32_t thread) {
  std::size_t earliest = m_events.size();
  for (const auto& [other, unused] : m_cursor)
    if (other != thread) earliest = std::min(earliest, NextCallOf(other));
  return earliest;
}

std::optional<TraceEvent> ReplayScript::WatchPastItsEnd(std::unique_lock<std::mutex>& lock, RunThread& caller,
                                                        const TraceEvent& call) {
  // Once every other thread's calls are taken, the recording's watch had seen them end; this
  // run's may still wait for the last of them to finish what it does after its last call.
  // Nothing came meanwhile, for a bounded while.
  const std::uint32_t thread = *caller.recorded;
  const auto deadline = std::chrono::steady_clock::now() + kTurnBound;
  while (!m_divergence && EarliestCallOfOthers(thread) < m_events.size())
    if (m_turn.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  if (m_divergence) return std::nullopt;
  if (!caller.watchPastEnd) caller.watchPastEnd = std::chrono::steady_clock::now() + kTurnBound;
  if (std::chrono::steady_clock::now() > *caller.watchPastEnd) return std::nullopt;
  m_turn.wait_for(lock, std::chrono::milliseconds(10));
  TraceEvent quiet = call;
  quiet.word = kChangeWords[1].second;  // timed out
  quiet.number = 0;
  caller.now += std::max<std::int64_t>(call.millis, 0);
  return quiet;
}

std::optional<TraceEvent> ReplayScript::Take(const TraceEvent& call) {
  std::unique_lock lock(m_mutex);
  if (m_divergence) return std::nullopt;
  RunThread& caller = Caller();
  std::size_t next = m_events.size();
  if (!caller.recorded && m_cursor.size() == 1) caller.recorded = m_cursor.begin()->first;  // one thread: all follow it
  if (caller.recorded) {
    next = NextCallOf(*caller.recorded);
  } else {
    // The thread's first call: it is the recording's thread, not yet taken by another, whose
    // next call this one is (the earliest such). A worker's first call is on its own
    // controller's device, so two workers are not taken for each other.
    std::optional<std::uint32_t> chosen;
    std::size_t earliest = m_events.size();
    for (const auto& cursor : m_cursor) {
      const std::uint32_t thread = cursor.first;
      bool followed = false;
      for (const auto& other : m_threads) followed = followed || other.second.recorded == thread;
      if (followed) continue;
      const std::size_t at = NextCallOf(thread);
      if (at == m_events.size()) continue;
      earliest = std::min(earliest, at);
      if (Matches(m_events[at], call) && (!chosen || at < next)) chosen = thread, next = at;
    }
    if (chosen) caller.recorded = chosen;
    else next = earliest;
  }
  if (next == m_events.size() && caller.recorded && call.kind == EventKind::Change)
    if (std::optional<TraceEvent> quiet = WatchPastItsEnd(lock, caller, call)) return quiet;
  if (next == m_events.size()) {
    m_divergence = Divergence{.recorded = std::nullopt, .actual = call, .event = m_events.size() + 1};
    m_turn.notify_all();
    return std::nullopt;
  }
  if (const std::optional<TraceEvent> end = PastTheRecordedWalk(call, next)) return end;
  const TraceEvent& recorded = m_events[next];
  if (!caller.recorded || !Matches(recorded, call)) {
    m_divergence = Divergence{.recorded = recorded, .actual = call, .event = recorded.number};
    m_turn.notify_all();
    return std::nullopt;
  }
  // The other threads' calls recorded before it are taken first, as they came first then: a
  // thread whose course hangs on another's (the station's watch on its workers) sees what it saw.
  const auto deadline = std::chrono::steady_clock::now() + kTurnBound;
  for (std::size_t earlier; !m_divergence && (earlier = EarliestCallOfOthers(*caller.recorded)) < next;)
    if (m_turn.wait_until(lock, deadline) == std::cv_status::timeout && EarliestCallOfOthers(*caller.recorded) == earlier)
      m_divergence = Divergence{.recorded = m_events[earlier], .actual = std::nullopt, .event = m_events[earlier].number};
  if (m_divergence) {
    m_turn.notify_all();
    return std::nullopt;
  }
  m_cursor[*caller.recorded] = next + 1;
  m_turn.notify_all();
  caller.now = std::max(caller.now, recorded.time);
  m_now = std::max(m_now, recorded.time);
  return recorded;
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
  if (m_divergence) return;
  // The earliest call some recorded thread made that this run did not.
  std::size_t earliest = m_events.size();
  for (const auto& [thread, unused] : m_cursor) earliest = std::min(earliest, NextCallOf(thread));
  if (earliest < m_events.size())
    m_divergence = Divergence{.recorded = m_events[earliest], .actual = std::nullopt, .event = m_events[earliest].number};
  m_turn.notify_all();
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
