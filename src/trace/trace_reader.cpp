// Reading a trace line by line, with nlohmann-json in its non-throwing form.
#include "trace/trace_reader.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "trace/trace_json.h"

namespace ombrix::trace {
namespace {

TraceReadResult Refused(std::size_t line, TraceProblem problem) {
  return TraceReadResult{.trace = std::nullopt, .line = line, .problem = std::move(problem)};
}

TraceReadResult Refused(std::size_t line, TraceFault fault) { return Refused(line, TraceProblem{.fault = fault}); }

}  // namespace

TraceReadResult ReadTrace(std::string_view text) {
  if (text.size() > kLargestTrace) return Refused(0, TraceFault::TooLarge);
  Trace trace;
  std::size_t lineNumber = 0;
  std::size_t at = 0;
  std::int64_t lastTime = 0;
  std::optional<TraceCut> cut;
  while (at < text.size()) {
    ++lineNumber;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    const std::size_t start = at;
    const bool whole = end < text.size();
    at = end + 1;
    if (lineNumber > 1 && line.size() > kLongestLine) return Refused(lineNumber, TraceFault::LineTooLong);
    // nlohmann parses iteratively, so nesting depth costs no stack.
    const nlohmann::json value = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (value.is_discarded() && !whole && lineNumber > 1) {
      cut = TraceCut{.line = lineNumber, .offset = start, .bytes = line.size()};
      break;
    }
    if (value.is_discarded()) return Refused(lineNumber, whole ? TraceFault::NotJson : TraceFault::NotJsonCutShort);
    std::optional<TraceProblem> problem;
    if (lineNumber == 1) {
      if (!HeaderFromJson(value, trace.header, problem)) return Refused(lineNumber, *problem);
      continue;
    }
    TraceEvent event;
    if (!EventFromJson(value, event, problem)) return Refused(lineNumber, *problem);
    if (event.number != trace.events.size() + 1)
      return Refused(lineNumber, TraceProblem{.fault = TraceFault::OutOfOrder, .number = static_cast<std::int64_t>(event.number),
                                              .expected = static_cast<std::int64_t>(trace.events.size() + 1)});
    if (event.time < lastTime) return Refused(lineNumber, TraceFault::TimeGoesBack);
    lastTime = event.time;
    trace.events.push_back(std::move(event));
  }
  if (lineNumber == 0) return Refused(1, TraceFault::Empty);
  return TraceReadResult{.trace = std::move(trace), .line = 0, .problem = {}, .cut = cut};
}

TraceReadResult ReadTraceFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Refused(0, TraceFault::CannotOpen);
  std::string text;
  char buffer[1 << 16];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kLargestTrace) return Refused(0, TraceFault::TooLarge);
  }
  if (file.bad()) return Refused(0, TraceFault::CannotRead);
  return ReadTrace(text);
}

}  // namespace ombrix::trace
