#pragma once
// The trace's lines as JSON: the one place that names the keys. The writer turns values into
// lines with it, the reader lines back into values, refusing what does not fit with what is wrong.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "trace/trace_event.h"
#include "trace/trace_problem.h"

namespace ombrix::trace {

// Keys in the order written here ("n", "t", "event" first), for a person reading the lines.
nlohmann::ordered_json HeaderToJson(const TraceHeader& header);
nlohmann::ordered_json EventToJson(const TraceEvent& event);

// Reads a first line; false with `problem` set when it is not one this reader understands.
bool HeaderFromJson(const nlohmann::json& line, TraceHeader& header, std::optional<TraceProblem>& problem);
// Reads an event line; false with `problem` set (the key and what is wrong with it).
bool EventFromJson(const nlohmann::json& line, TraceEvent& event, std::optional<TraceProblem>& problem);

// Bytes as lowercase hex, and back (false on an odd length or a character that is no digit).
std::string ToHex(const std::vector<std::uint8_t>& bytes);
bool FromHex(const std::string& text, std::vector<std::uint8_t>& bytes);

}  // namespace ombrix::trace
