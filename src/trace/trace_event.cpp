// The trace's words for its kinds and results: written once, read back by the same table.
#include "trace/trace_event.h"

#include <array>
#include <tuple>
#include <utility>

namespace ombrix::trace {
namespace {

// Both directions of the lookup use this table, so a word changed here no longer reads back from
// older traces. The count must equal the rows: a spare entry would hold a null word, which
// EventKindFromWord would compare with a string.
constexpr std::array<std::pair<EventKind, const char*>, 12> kKinds{{
    {EventKind::List, "list"},
    {EventKind::Interface, "interface"},
    {EventKind::Open, "open"},
    {EventKind::Attributes, "attributes"},
    {EventKind::Write, "write"},
    {EventKind::Read, "read"},
    {EventKind::Discard, "discard"},
    {EventKind::Close, "close"},
    {EventKind::Wait, "wait"},
    {EventKind::Change, "change"},
    {EventKind::Notice, "notice"},
    {EventKind::Outcome, "outcome"},
}};

}  // namespace

const char* EventWord(EventKind kind) {
  for (const auto& [k, word] : kKinds)
    if (k == kind) return word;
  // Reached only by a kind without a row, which would then read back as Outcome.
  return "outcome";
}

std::optional<EventKind> EventKindFromWord(const std::string& word) {
  // Compares the characters, not pointers, and exactly: "Read" or an empty word finds nothing.
  for (const auto& [kind, w] : kKinds)
    if (word == w) return kind;
  return std::nullopt;
}

const char* IoWord(IoStatus end) {
  switch (end) {
    case IoStatus::Done: return "done";
    case IoStatus::TimedOut: return "timed-out";
    case IoStatus::Gone: return "gone";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new one is not handled.
  return "gone";
}

const char* ListEntryWord(InterfaceList::Entry entry) {
  switch (entry) {
    case InterfaceList::Entry::Ok: return "ok";
    case InterfaceList::Entry::Missing: return "missing";
    case InterfaceList::Entry::AllocationFailed: return "allocation-failed";
    case InterfaceList::Entry::DetailFailed: return "detail-failed";
  }
  return "missing";
}

const char* OpenErrorWord(HidError::Kind kind) {
  switch (kind) {
    case HidError::Kind::None: return "none";
    case HidError::Kind::NotFound: return "not-found";
    case HidError::Kind::AccessDenied: return "access-denied";
    case HidError::Kind::InUse: return "in-use";
    case HidError::Kind::Failed: return "failed";
  }
  return "failed";
}

bool SameCall(const TraceEvent& a, const TraceEvent& b) {
  const auto fields = [](const TraceEvent& e) {
    // The tie holds references, so nothing is copied, and comparison stops at the first field that
    // differs. Reads alike in these fields but ended at 5 ms and 3005 ms are the same call.
    return std::tie(e.kind, e.handle, e.path, e.index, e.entry, e.ok, e.interfaceNumber, e.carriesBootReports, e.vendorId,
                    e.productId, e.location, e.io, e.report, e.millis, e.word, e.text, e.command, e.address, e.attempt,
                    e.attempts, e.exchange, e.status, e.exitCode, e.openError.kind, e.openError.systemCode,
                    e.openError.message);
  };
  return fields(a) == fields(b);
}

// Defined by exclusion: a kind added later counts as a call until it is named here.
bool IsCall(EventKind kind) { return kind != EventKind::Notice && kind != EventKind::Outcome; }

}  // namespace ombrix::trace
