// Hundredths written as "2.31" and read back, and ids written and read as lowercase hex.
#include "firmware/number_text.h"

#include <cstdio>

namespace ombrix {

std::string FormatHundredths(std::uint16_t hundredths) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(hundredths / 100),
                static_cast<unsigned>(hundredths % 100));
  return text;
}

std::optional<std::uint16_t> ParseHundredths(std::string_view text) {
  // With no point, find gives npos and `whole` is the entire text. A second point, as in "1.2.3",
  // lands in `decimals` and fails the digit test.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    for (const char c : part)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // Both sides of a point need digits: "2." and ".5" are refused. Three whole digits keep the
  // value at 99999 or less until the range test below.
  if (whole.empty() || whole.size() > 3 || !digits(whole) || decimals.size() > 2 || !digits(decimals) ||
      (point != std::string_view::npos && decimals.empty()))
    return std::nullopt;
  unsigned value = 0;
  for (const char c : whole) value = value * 10 + static_cast<unsigned>(c - '0');
  value *= 100;
  // "2.3" is 2.30: the one decimal counts tens of hundredths.
  if (!decimals.empty()) value += static_cast<unsigned>(decimals[0] - '0') * 10;
  if (decimals.size() == 2) value += static_cast<unsigned>(decimals[1] - '0');
  // "655.36" gives 65536, one more than 16 bits hold.
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string FormatHexId(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

std::optional<std::uint32_t> ParseHexId(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  // Eight digits fill the 32 bits exactly, so the shifts below lose nothing.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
    value = value << 4 | digit;
  }
  return value;
}

}  // namespace ombrix
