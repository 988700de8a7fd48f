#pragma once
// The trace's lines as JSON: the one place that names the keys. The writer turns values into
// lines with it, the reader lines back into values, refusing what does not fit with the reason.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "trace/trace_event.h"

namespace ombrix::trace {

// Keys in the order written here ("n", "t", "event" first), for a person reading the lines.
nlohmann::ordered_json HeaderToJson(const TraceHeader& header);
nlohmann::ordered_json EventToJson(const TraceEvent& event);

// Reads a first line; false with `why` when it is not one this reader understands.
bool HeaderFromJson(const nlohmann::json& line, TraceHeader& header, std::string& why);
// Reads an event line; false with `why` (the key and what is wrong with it).
bool EventFromJson(const nlohmann::json& line, TraceEvent& event, std::string& why);

// Bytes as lowercase hex, and back (false on an odd length or a character that is no digit).
std::string ToHex(const std::vector<std::uint8_t>& bytes);
bool FromHex(const std::string& text, std::vector<std::uint8_t>& bytes);

}  // namespace ombrix::trace
