#pragma once
// Reads a trace back: every line checked, the first wrong one refused with its number and why.
// Never throws and never aborts, whatever the bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "trace/trace_event.h"

namespace ombrix::trace {

// The largest trace read: beyond a whole update of the largest image read, 16 MiB (about 12
// bytes of trace for each byte written: some 200 MB), at most a few GB of events in memory.
inline constexpr std::uint64_t kLargestTrace = 256ull * 1024 * 1024;
// The longest line read.
inline constexpr std::size_t kLongestLine = 1 << 16;

struct TraceReadResult {
  std::optional<Trace> trace;  // set when the whole text is a trace
  std::size_t line = 0;        // otherwise the line (from 1) that is not right; 0: the file itself
  std::string why;             // and what is wrong with it
};

// The text of a whole trace. Events must be numbered 1, 2, 3, ... with times that never go
// back; a last line without its newline is taken (a trace cut by a crash ends so).
TraceReadResult ReadTrace(std::string_view text);
// The same from a file (at most kLargestTrace bytes).
TraceReadResult ReadTraceFile(const std::filesystem::path& path);

}  // namespace ombrix::trace
