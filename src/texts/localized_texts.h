#pragma once
// The dialog's texts in both languages, indexes 0..18. The resource script carries the same
// texts as string resources 129..147 (Chinese) and 238..256 (English); a test holds the two
// in step.
#include <cstdint>
#include <string_view>

namespace ombrix {

inline constexpr int kLocalizedTextCount = 19;
inline constexpr int kChineseFirstId = 129;
inline constexpr int kEnglishFirstId = 238;
inline constexpr std::uint16_t kChinesePrcLanguage = 0x0804;

enum class TextSet { Chinese, English };

// UTF-8 text of `index` in `set`; empty for an index outside 0..18.
std::string_view LocalizedText(TextSet set, int index);

// The set a user interface language selects: only 0x0804 gives the Chinese one.
constexpr TextSet TextSetForLanguage(std::uint16_t languageId) {
  return languageId == kChinesePrcLanguage ? TextSet::Chinese : TextSet::English;
}

}  // namespace ombrix
