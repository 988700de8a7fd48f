// The columns a UTF-8 line takes on a terminal, and a line cut to fit the terminal's width.
#include "cli/terminal/line_fit.h"

#include <algorithm>
#include <utility>

namespace ombrix::cli {
namespace {

// The bytes of the UTF-8 character that `lead` begins (1 for a byte that begins none).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t Decode(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i])); };
  switch (bytes.size()) {
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    default: return byte(0);
  }
}

// The East Asian wide and full-width ranges a terminal draws in two columns.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The bytes of `line` that fit in `room` columns, and the columns they take.
std::pair<std::size_t, std::size_t> Fitting(std::string_view line, std::size_t room) {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(line[at])), line.size() - at);
    const std::size_t width = IsWide(Decode(line.substr(at, length))) ? 2 : 1;
    if (used + width > room) break;
    used += width;
    at += length;
  }
  return {at, used};
}

}  // namespace

std::size_t DisplayColumns(std::string_view line) { return Fitting(line, line.size() * 2).second; }

std::string FitToColumns(std::string_view line, std::optional<std::size_t> columns) {
  if (!columns) return std::string(line);
  return std::string(line.substr(0, Fitting(line, *columns > 0 ? *columns - 1 : 0).first));
}

}  // namespace ombrix::cli
