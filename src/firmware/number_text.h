#pragma once
// Versions and ids as people write them: "2.31" for 231 hundredths (the figure the dialog
// shows), ids as lowercase hex. One reading and one writing, for the command line, the manifest
// and the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix {

// "2.31" for 231: integer arithmetic, always two decimals.
std::string FormatHundredths(std::uint16_t hundredths);

// Parses "2", "2.3" or "2.31" into hundredths (231); nullopt for anything else, for more than
// two decimals, or above 655.35.
std::optional<std::uint16_t> ParseHundredths(std::string_view text);

// Lowercase hexadecimal without prefix, at least four digits: "c3a7", "0001", "1c3be".
std::string FormatHexId(std::uint32_t id);

// Parses hexadecimal with or without "0x" (e.g. "c3be"); nullopt when not 1..8 hex digits.
std::optional<std::uint32_t> ParseHexId(std::string_view text);

}  // namespace ombrix
