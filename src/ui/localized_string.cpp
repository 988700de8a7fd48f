// A dialog text loaded from the executable's string table, for the user's interface language.
#include "ui/localized_string.h"

#include "texts/localized_texts.h"

UINT LocalizedStringId(int index, LANGID language) {
  const int first = ombrix::TextSetForLanguage(language) == ombrix::TextSet::Chinese ? ombrix::kChineseFirstId
                                                                                     : ombrix::kEnglishFirstId;
  // Index 4 gives 133 for Chinese, 242 otherwise.
  return static_cast<UINT>(first + index);
}

CString LoadLocalizedText(int index) {
  CString text;
  text.LoadString(LocalizedStringId(index, ::GetUserDefaultUILanguage()));
  return text;
}
