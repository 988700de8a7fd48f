// printf into a string for translated sentences, by position where a translation reorders figures.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/translation/positional_format.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {

std::string FormatText(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
#ifdef _WIN32
  // Windows' C library knows no positions; a translation that reorders goes the long way.
  if (std::strchr(format, '$') != nullptr) {
    std::string text = FormatPositional(format, args);
    va_end(args);
    return text;
  }
#endif
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace ombrix::cli
