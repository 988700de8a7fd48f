#include "web/page_language.h"

#include <algorithm>
#include <cctype>

namespace ombrix::web {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

TextSet TextSetForLanguageTag(std::string_view tag) {
  return SameIgnoringCase(tag, "zh-CN") || SameIgnoringCase(tag, "zh-Hans-CN") ? TextSet::Chinese : TextSet::English;
}

}  // namespace ombrix::web
