#pragma once
// The values of a trace: its first line (what ran, where, on which image) and one event for
// each call that crossed the HID backend, the clock or the notices, with the time it ended.
// What a call returned is kept as the port's own value; the format's words for it are below.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/change_wait.h"
#include "ports/hid_backend.h"

namespace ombrix::trace {

// The `program` of the page's reports; ombrix-update replays them as the page ran.
inline constexpr char kPageProgram[] = "page";

// The format's name and version in the first line; a reader refuses another version.
inline constexpr char kFormatName[] = "ombrix-trace";
inline constexpr int kFormatVersion = 1;

struct TraceImage {
  std::string name{};    // the file name as given, without its folders
  std::uint64_t size = 0;
  std::string sha256{};  // 64 lowercase hex digits
  // The header's fields, when the file holds a header.
  std::optional<std::uint32_t> productId{};
  std::optional<std::uint16_t> version{};
  std::optional<std::uint16_t> beta{};
  std::optional<std::uint32_t> imageSize{};
};

struct TraceHeader {
  std::string program{};   // "ombrix-update", "page"
  std::string version{};   // the program's version
  std::string revision{};  // the source revision it was built from
  std::string system{};    // kernel or Windows version, or the browser's user agent
  std::vector<std::string> command{};  // the command and its options, as given
  std::optional<TraceImage> image{};
};

// The most reports of updates one outcome line holds, and the most bytes they fill, so that
// the line stays well within what a reader takes (64 KiB): a station that ran for a day keeps
// the first ones and counts the rest.
inline constexpr std::size_t kKeptReports = 64;
inline constexpr std::size_t kKeptReportBytes = 48 * 1024;

enum class EventKind : std::uint8_t {
  List,        // the interface list was taken (available or not)
  Interface,   // one index of a list was looked up
  Open,        // a path was opened (handle, or -1)
  Attributes,  // the ids of an open interface were read
  Write,       // one report written
  Read,        // one report read (or not)
  Discard,     // waiting input thrown away
  Close,       // a handle closed
  Wait,        // the clock slept
  Change,      // the program waited for devices to come or go
  Notice,      // what the device layer told along the way (a try without answer, a failed command)
  Outcome,     // how the run ended: the last event
};

// One event. Which fields mean something depends on the kind; the rest stay as they are.
struct TraceEvent {
  EventKind kind = EventKind::Outcome;
  std::uint64_t number = 0;  // from 1, in the order written; the header is line 1, event n line n+1
  std::int64_t time = 0;     // milliseconds since the run started, when the call ended
  std::uint32_t thread = 1;  // the thread that made it, numbered from 1 in the order they first did

  std::int64_t handle = -1;     // Open (its result), Attributes, Write, Read, Discard, Close
  std::string path{};           // Interface, Open
  std::uint32_t index = 0;      // Interface
  InterfaceList::Entry entry = InterfaceList::Entry::Ok;            // Interface
  bool ok = true;               // List: available; Attributes: read
  std::optional<std::uint8_t> interfaceNumber{};  // Interface
  std::optional<bool> carriesBootReports{};       // Interface, where the system tells reports
  std::optional<std::uint16_t> vendorId{};    // Interface (when listed), Attributes
  std::optional<std::uint16_t> productId{};
  std::string location{};       // Interface
  IoStatus io = IoStatus::Done;       // Write, Read
  std::vector<std::uint8_t> report{};  // Write: the report; Read: what arrived (Done only)
  std::int64_t millis = 0;      // Write, Read: the wait allowed; Wait: its length; Change: its bound
  std::string word{};           // Change: "changed", "timed-out", "failed"; Notice: "no-answer",
                                // "command-failed"; Outcome: the outcome's word
  std::string text{};           // Notice: what it says, in words; Outcome: the exit code's meaning
  std::string command{};        // Notice: the command's word ("compare", "erase", ...)
  std::uint32_t address = 0;    // Notice: the block's or the piece's address
  int attempt = 0;              // Notice
  int attempts = 0;             // Notice
  std::string exchange{};       // Notice (command-failed): how its exchange ended
  std::uint16_t status = 0;     // Notice (command-failed, refused): the status word
  int exitCode = 0;             // Outcome
  std::string updateReport{};   // Outcome: the update's report as a JSON object's text, when
                                // one ran and the writer had it (empty else: older traces, the
                                // pre-flight's end); the keys of ombrix-update --json
  std::vector<std::string> updateReports{};  // Outcome: the reports of a run that updated
                                // several controllers, in the order they ended (then
                                // updateReport is empty)
  std::uint64_t reportsLeftOut = 0;  // Outcome: reports of that run not kept (see kKeptReports)
  HidError openError{};         // Open that failed (handle -1): why, the system's code and words
};

struct Trace {
  TraceHeader header{};
  std::vector<TraceEvent> events{};
};

// An event of `kind` about `handle`, everything else as a default event has it.
inline TraceEvent EventOf(EventKind kind, std::int64_t handle = -1) {
  TraceEvent event;
  event.kind = kind;
  event.handle = handle;
  return event;
}

// The word of each kind, as the trace spells it ("list", "interface", "open", ...).
const char* EventWord(EventKind kind);
std::optional<EventKind> EventKindFromWord(const std::string& word);
const char* IoWord(IoStatus end);  // "done", "timed-out", "gone"
const char* ListEntryWord(InterfaceList::Entry entry);  // "ok", "missing", "allocation-failed", "detail-failed"
const char* OpenErrorWord(HidError::Kind kind);  // "none", "not-found", "access-denied", "in-use", "failed"
// How a wait for devices ended, as the trace spells it: "changed", "timed-out", "failed".
inline constexpr std::pair<ChangeWait, const char*> kChangeWords[] = {
    {ChangeWait::Changed, "changed"}, {ChangeWait::TimedOut, "timed-out"}, {ChangeWait::Failed, "failed"}};

// The same call with the same result, wherever and whenever it was made: everything but the
// event's number, time and thread.
bool SameCall(const TraceEvent& a, const TraceEvent& b);

// True for the events a replay answers calls from (everything but notices and the outcome).
bool IsCall(EventKind kind);

}  // namespace ombrix::trace
