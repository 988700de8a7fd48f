#pragma once
// Reads a trace back: every line checked, the first wrong one refused with its number and why.
// Never throws and never aborts, whatever the bytes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "trace/trace_event.h"
#include "trace/trace_problem.h"

namespace ombrix::trace {

// The largest trace read: beyond a whole update of the largest image read, 16 MiB (about 12
// bytes of trace for each byte written: some 200 MB), at most a few GB of events in memory.
inline constexpr std::uint64_t kLargestTrace = 256ull * 1024 * 1024;
// The longest event line read. The first line is as long as the command line it holds (a path
// or a --device of any length the system passes): it is bounded by the trace's own size alone.
inline constexpr std::size_t kLongestLine = 1 << 16;

// Where a trace was cut in the middle of a line (a crash, a full disk, a kill).
struct TraceCut {
  std::size_t line = 0;       // the line cut short, from 1
  std::uint64_t offset = 0;   // the byte it starts at
  std::uint64_t bytes = 0;    // the bytes of it that are there
};

struct TraceReadResult {
  std::optional<Trace> trace;  // set when the text is a trace (up to its cut, when it was cut)
  std::size_t line = 0;        // otherwise the line (from 1) that is not right; 0: the file itself
  TraceProblem problem{};      // and what is wrong with it
  std::optional<TraceCut> cut{};  // a trace whose last line was cut short: read up to the line before
};

// The text of a whole trace. Events must be numbered 1, 2, 3, ... with times that never go
// back; a last line without its newline is taken when it is whole. One that is no JSON is the
// line a crash or a full disk cut short: the trace is read up to the line before it, and `cut`
// says where (a first line cut short is no trace).
TraceReadResult ReadTrace(std::string_view text);
// The same from a file (at most kLargestTrace bytes).
TraceReadResult ReadTraceFile(const std::filesystem::path& path);

}  // namespace ombrix::trace
