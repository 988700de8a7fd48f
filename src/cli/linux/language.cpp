#include "cli/terminal/language.h"

#include <cstdlib>
#include <string_view>

namespace ombrix::cli {
namespace {

// gettext looks for "zh_CN.UTF-8", then "zh_CN", ...: every name that narrows to zh_CN.
bool NamesChinesePrc(std::string_view name) {
  constexpr std::string_view kChinese = "zh_CN";
  if (!name.starts_with(kChinese)) return false;
  return name.size() == kChinese.size() || name[kChinese.size()] == '.' || name[kChinese.size()] == '@';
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
    return NamesChinesePrc(locale) ? TextSet::Chinese : TextSet::English;
  std::string_view rest = languages;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (IsCLocale(entry)) return TextSet::English;
    if (NamesChinesePrc(entry)) return TextSet::Chinese;
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return TextSet::English;
}

}  // namespace ombrix::cli
