// Reading a trace line by line, with nlohmann-json in its non-throwing form.
#include "trace/trace_reader.h"

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "trace/trace_json.h"

namespace ombrix::trace {
namespace {

TraceReadResult Refused(std::size_t line, std::string why) {
  return TraceReadResult{.trace = std::nullopt, .line = line, .why = std::move(why)};
}

}  // namespace

TraceReadResult ReadTrace(std::string_view text) {
  if (text.size() > kLargestTrace) return Refused(0, "larger than any trace");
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
    if (lineNumber > 1 && line.size() > kLongestLine) return Refused(lineNumber, "the line is too long");
    // nlohmann parses iteratively, so nesting depth costs no stack.
    const nlohmann::json value = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (value.is_discarded() && !whole && lineNumber > 1) {
      cut = TraceCut{.line = lineNumber, .offset = start, .bytes = line.size()};
      break;
    }
    if (value.is_discarded()) return Refused(lineNumber, whole ? "not JSON" : "not JSON (the line is cut short)");
    std::string why;
    if (lineNumber == 1) {
      if (!HeaderFromJson(value, trace.header, why)) return Refused(lineNumber, why);
      continue;
    }
    TraceEvent event;
    if (!EventFromJson(value, event, why)) return Refused(lineNumber, why);
    if (event.number != trace.events.size() + 1)
      return Refused(lineNumber, "event " + std::to_string(event.number) + " where event " +
                                     std::to_string(trace.events.size() + 1) + " belongs");
    if (event.time < lastTime) return Refused(lineNumber, "its time goes back");
    lastTime = event.time;
    trace.events.push_back(std::move(event));
  }
  if (lineNumber == 0) return Refused(1, "the trace is empty");
  return TraceReadResult{.trace = std::move(trace), .line = 0, .why = {}, .cut = cut};
}

TraceReadResult ReadTraceFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Refused(0, "cannot be opened");
  std::string text;
  char buffer[1 << 16];
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kLargestTrace) return Refused(0, "larger than any trace");
  }
  if (file.bad()) return Refused(0, "cannot be read");
  return ReadTrace(text);
}

}  // namespace ombrix::trace
