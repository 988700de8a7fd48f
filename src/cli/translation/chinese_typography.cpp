#include "cli/translation/chinese_typography.h"

#include "cli/terminal/line_fit.h"

namespace ombrix::cli {
namespace {

// The bytes of the character that begins at `at` (a continuation byte is no beginning).
std::size_t CharacterEnd(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end;
}

bool IsWide(std::string_view character) { return DisplayColumns(character) == 2; }

// `text` with each character `edit` is asked about: it returns what to write for it and how
// many more bytes after it to skip.
template <typename Edit>
std::string Edited(std::string_view text, Edit edit) {
  std::string out;
  std::string_view previous;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = CharacterEnd(text, at);
    const std::string_view character = text.substr(at, end - at);
    const std::string_view next = text.substr(end, end < text.size() ? CharacterEnd(text, end) - end : 0);
    std::size_t skip = 0;
    out += edit(previous, character, next, skip);
    previous = character;
    at = end + skip;
  }
  return out;
}

}  // namespace

std::string WithoutSpacesBetweenWide(std::string_view text) {
  return Edited(text, [](std::string_view previous, std::string_view character, std::string_view next, std::size_t&) {
    return character == " " && IsWide(previous) && IsWide(next) ? std::string_view() : character;
  });
}

std::string FullWidthColonsAfterWide(std::string_view text) {
  return Edited(text, [](std::string_view previous, std::string_view character, std::string_view next,
                         std::size_t& skip) -> std::string_view {
    if (character != ":" || !IsWide(previous)) return character;
    skip = next == " " ? 1 : 0;
    return "\xEF\xBC\x9A";  // ：
  });
}

}  // namespace ombrix::cli
