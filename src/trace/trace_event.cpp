// The trace's words for its kinds and results: written once, read back by the same table.
#include "trace/trace_event.h"

#include <array>
#include <utility>

namespace ombrix::trace {
namespace {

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
  return "outcome";
}

std::optional<EventKind> EventKindFromWord(const std::string& word) {
  for (const auto& [kind, w] : kKinds)
    if (word == w) return kind;
  return std::nullopt;
}

const char* IoWord(IoEnd end) {
  switch (end) {
    case IoEnd::Done: return "done";
    case IoEnd::TimedOut: return "timed-out";
    case IoEnd::Gone: return "gone";
  }
  return "gone";
}

const char* ListEntryWord(ListEntry entry) {
  switch (entry) {
    case ListEntry::Ok: return "ok";
    case ListEntry::Missing: return "missing";
    case ListEntry::AllocationFailed: return "allocation-failed";
    case ListEntry::DetailFailed: return "detail-failed";
  }
  return "missing";
}

bool IsCall(EventKind kind) { return kind != EventKind::Notice && kind != EventKind::Outcome; }

}  // namespace ombrix::trace
