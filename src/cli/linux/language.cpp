// The text set on Linux, from the message locale that LC_ALL, LC_MESSAGES or LANG names.
#include "cli/terminal/language.h"

#include <cstdlib>
#include <string_view>

namespace ombrix::cli {
namespace {

// Simplified Chinese: zh_CN, zh_SG or plain zh, with any encoding or modifier ("zh_CN.UTF-8",
// "zh.UTF-8", "zh_SG@x"); zh_TW, zh_HK and the others are Traditional and keep English.
bool NamesChineseSimplified(std::string_view name) {
  if (const std::size_t end = name.find_first_of(".@"); end != std::string_view::npos) name = name.substr(0, end);
  return name == "zh" || name == "zh_CN" || name == "zh_SG";
}

bool IsCLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

}  // namespace

TextSet TextSetFromEnvironment() {
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    locale = value;
    break;
  }
  if (locale.empty() || IsCLocale(locale)) return TextSet::English;
  const char* languages = std::getenv("LANGUAGE");
  if (languages == nullptr || *languages == '\0')
    return NamesChineseSimplified(locale) ? TextSet::Chinese : TextSet::English;
  std::string_view rest = languages;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (IsCLocale(entry)) return TextSet::English;
    if (NamesChineseSimplified(entry)) return TextSet::Chinese;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return TextSet::English;
}

}  // namespace ombrix::cli
