#pragma once
// Why a trace was refused, as a value: what is wrong and with what. The front ends put it into
// words in the user's language; nothing below them writes a sentence.
#include <cstdint>
#include <string>

namespace ombrix::trace {

enum class TraceFault {
  // The file as a whole.
  CannotOpen,
  CannotRead,
  TooLarge,      // larger than any trace (kLargestTrace)
  Empty,
  // One line.
  LineTooLong,   // longer than kLongestLine
  NotJson,
  NotJsonCutShort,  // no JSON, and the file ends inside it (the first line: no trace at all)
  NotObject,     // JSON, but not an object
  NotTrace,      // the first line's "format" is another than this reader's
  UnknownFormatVersion,  // `number`: the version the line gives
  OutOfOrder,    // `number`: the event's number; `expected`: the one that belongs there
  TimeGoesBack,
  // One key of a line: `key` names it.
  KeyMissing,
  KeyTooLong,
  KeyNotText,
  KeyNotObject,
  KeyNotTrueOrFalse,
  KeyNotWholeNumber,
  KeyOutOfRange,
  KeyNotTextList,  // not a list of texts
  KeyNotHexId,     // not 4 hex digits (`number`: 4), or not 4 to 8 (`number`: 4, `expected`: 8)
  KeyNotReport,    // not a report in hex
  KeyUnknownWord,  // a word this reader does not know for that key
};

struct TraceProblem {
  TraceFault fault = TraceFault::Empty;
  std::string key{};           // the key, "image.name" for one inside the first line's image
  std::int64_t number = 0;     // the figures the fault names
  std::int64_t expected = 0;
};

}  // namespace ombrix::trace
