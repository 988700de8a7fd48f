// printf into a string for translated sentences (the core's formatter), by position where a
// translation reorders figures and the C library cannot.
#include <cstdarg>
#include <cstring>

#include "cli/translation/positional_format.h"
#include "cli/translation/translate.h"
#include "update/formatted_text.h"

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
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

}  // namespace ombrix::cli
