// Matching a run against its recording, and the virtual timeline of the replay.
#include "trace/replay_script.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "trace/report_words.h"

namespace ombrix::trace {

ReplayScript::ReplayScript(std::vector<TraceEvent> events, ReplayRules rules)
    : m_events(std::move(events)), m_rules(rules) {}

std::size_t ReplayScript::NextCall() const {
  std::size_t next = m_next;
  while (next < m_events.size() && !IsCall(m_events[next].kind)) ++next;
  return next;
}

bool ReplayScript::Matches(const TraceEvent& recorded, const TraceEvent& call) const {
  if (recorded.kind != call.kind) return false;
  switch (call.kind) {
    case EventKind::List:
      return true;
    case EventKind::Interface:
      // A lookup belongs to its list: two threads' walks are never taken for each other's
      // (a trace that does not tell the list matches by index alone).
      return recorded.index == call.index && (recorded.list == 0 || recorded.list == call.list);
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
  // The list this lookup belongs to is the last one recorded before `next`; its lookups all
  // came before `next`, at lower indexes, when the recording stopped looking before this one.
  std::size_t at = next;
  while (at > 0 && m_events[at - 1].kind != EventKind::List) {
    --at;
    const TraceEvent& earlier = m_events[at];
    if (earlier.kind == EventKind::Interface && earlier.index >= call.index) return std::nullopt;
  }
  if (at == 0) return std::nullopt;  // no list recorded before it
  TraceEvent end = call;
  end.entry = InterfaceList::Entry::Missing;
  end.number = 0;
  return end;
}

std::optional<TraceEvent> ReplayScript::Take(const TraceEvent& call) {
  std::unique_lock lock(m_mutex);
  // A run over several controllers makes its calls from several threads, in the order the
  // system gave them turns: a call that is not the next recorded one may be another thread's
  // turn first. It waits for the others to take theirs; when none does within the bound, the
  // run has left the trace.
  const auto deadline = std::chrono::steady_clock::now() + kTurnBound;
  std::size_t next = 0;
  for (;;) {
    if (m_divergence) return std::nullopt;
    next = NextCall();
    if (next == m_events.size()) {
      m_divergence = Divergence{.recorded = std::nullopt, .actual = call, .event = m_events.size() + 1};
      m_turn.notify_all();
      return std::nullopt;
    }
    if (const std::optional<TraceEvent> end = PastTheRecordedWalk(call, next)) return end;
    if (Matches(m_events[next], call)) break;
    if (!m_rules.severalThreads || m_turn.wait_until(lock, deadline) == std::cv_status::timeout) {
      next = NextCall();
      if (next < m_events.size() && Matches(m_events[next], call)) break;
      if (!m_divergence && next < m_events.size())
        m_divergence = Divergence{.recorded = m_events[next], .actual = call, .event = m_events[next].number};
      m_turn.notify_all();
      return std::nullopt;
    }
  }
  const TraceEvent& recorded = m_events[next];
  m_next = next + 1;
  m_turn.notify_all();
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
  m_now = std::max(m_now, later);
}

std::chrono::milliseconds ReplayScript::Now() const {
  const std::lock_guard lock(m_mutex);
  return std::chrono::milliseconds{m_now};
}

void ReplayScript::Finish() {
  const std::lock_guard lock(m_mutex);
  if (m_divergence) return;
  const std::size_t next = NextCall();
  if (next < m_events.size())
    m_divergence = Divergence{.recorded = m_events[next], .actual = std::nullopt, .event = m_events[next].number};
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
