// printf into a string of exactly the right size (see formatted_text.h).
#include "update/formatted_text.h"

#include <cstdio>

namespace ombrix {

std::string FormatTextV(const char* format, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  // The first pass measures, the second writes into a buffer of exactly that size; nothing is
  // written beyond it whatever the arguments hold.
  const int needed = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (needed > 0) {
    text.resize(static_cast<std::size_t>(needed) + 1);
    const int written = std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(written == needed ? static_cast<std::size_t>(needed) : 0);
  }
  va_end(again);
  return text;
}

std::string FormatText(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

}  // namespace ombrix
