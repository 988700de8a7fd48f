// Text from outside made valid UTF-8: each malformed byte replaced.
#include "firmware/utf8_text.h"

#include <cstdint>

namespace ombrix {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct Lead {
  std::size_t following = 0;  // continuation bytes after the lead; 0: not a lead byte
  std::uint8_t low = 0x80;    // the range of the first continuation byte, which rules out
  std::uint8_t high = 0xBF;   // overlong forms, surrogates and values above U+10FFFF
};

Lead LeadOf(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {};
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) {
  const auto b = static_cast<std::uint8_t>(text[at]);
  if (b < 0x80) return {.value = b, .length = 1, .valid = true};
  const Lead lead = LeadOf(b);
  // How far the sequence is well formed; the byte that breaks it is read again as a start.
  std::size_t good = 1;
  char32_t value = b & (0x3F >> lead.following);
  while (good <= lead.following && at + good < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[at + good]);
    const std::uint8_t low = good == 1 ? lead.low : 0x80;
    const std::uint8_t high = good == 1 ? lead.high : 0xBF;
    if (c < low || c > high) break;
    value = value << 6 | (c & 0x3F);
    ++good;
  }
  if (lead.following != 0 && good == lead.following + 1) return {.value = value, .length = good, .valid = true};
  return {.value = 0xFFFD, .length = good, .valid = false};
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text, i);
    if (c.valid) out.append(text.substr(i, c.length));
    else out.append(kReplacement);
    i += c.length;
  }
  return out;
}

}  // namespace ombrix
