// The columns a UTF-8 line takes on a terminal, and a line cut to fit the terminal's width.
#include "cli/terminal/line_fit.h"

#include <utility>

#include "firmware/utf8_text.h"

namespace ombrix::cli {
namespace {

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
    // A byte that begins no character takes the column of the U+FFFD a terminal shows for it.
    const Utf8Char c = DecodeUtf8(line, at);
    const std::size_t width = c.valid && IsWide(c.value) ? 2 : 1;
    if (used + width > room) break;
    used += width;
    at += c.length;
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
