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

// The texts by what they are for; the value is the localized index (0..18). Indices that the
// program does not show by itself have no name.
enum class TextId : int {
  FileType = 3,             // the file chooser's filter label
  Done = 4,                 // the done label
  Title = 6,                // the dialog's title and the confirmation's caption
  NoController = 11,        // no controller in boot mode
  UpdateButton = 12,        // the update button
  Hint = 14,                // the hint label
  CurrentVersion = 15,      // "and current is", in the confirmation
  ImageNotRecognized = 17,  // an image that is refused
  ImageVersion = 18,        // "Firmware Version: ", in the confirmation
};

constexpr int TextIndex(TextId id) { return static_cast<int>(id); }

// UTF-8 text of `index` in `set`; empty for an index outside 0..18.
std::string_view LocalizedText(TextSet set, int index);
inline std::string_view LocalizedText(TextSet set, TextId id) { return LocalizedText(set, TextIndex(id)); }

// The set a user interface language selects: only 0x0804 gives the Chinese one.
constexpr TextSet TextSetForLanguage(std::uint16_t languageId) {
  return languageId == kChinesePrcLanguage ? TextSet::Chinese : TextSet::English;
}

}  // namespace ombrix
