/*
 * Picks the text set from the first of three locale variables that is set and not empty; an empty
 * one counts as unset.
 */
#include "cli/terminal/language.h"

#include <cstdlib>
#include <string_view>

namespace ombrix::cli {

TextSet TextSetFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).starts_with("zh_CN") ? TextSet::Chinese : TextSet::English;
  }
  return TextSet::English;
}

}  // namespace ombrix::cli
