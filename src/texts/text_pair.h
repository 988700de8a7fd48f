#pragma once
// A text of our own (not one of the dialog's) in both languages, as the tables of outcomes and
// refusals give them, and the placeholders such a text holds ("{address}") filled in.
#include <string>
#include <string_view>

#include "texts/localized_texts.h"

namespace ombrix {

struct TextPair {
  std::string_view english;
  std::string_view chinese;
  constexpr std::string_view In(TextSet set) const { return set == TextSet::Chinese ? chinese : english; }
};

// Replaces the first `placeholder` in `text` with `value`.
inline void FillPlaceholder(std::string& text, std::string_view placeholder, std::string_view value) {
  if (const std::size_t at = text.find(placeholder); at != std::string::npos)
    text.replace(at, placeholder.size(), value);
}

}  // namespace ombrix
