// printf into a string for translated sentences (the core's formatter), by position where a
// translation reorders figures and the C library cannot: FormatPositional does it for a C
// library that has no positions (Windows).
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <variant>
#include <vector>

#include "cli/translation/positional_format.h"
#include "cli/translation/translate.h"
#include "update/formatted_text.h"

namespace ombrix::cli {
namespace {

using Argument = std::variant<std::monostate, long long, unsigned long long, double, const char*>;

struct Conversion {
  std::size_t start = 0, end = 0;  // the whole "%...x" in the format
  int position = 0;                // 1-based
  std::string conversion;          // the conversion without its position: "%-5.1f"
  char type = 0;
  std::string length;              // "", "h", "l", "ll", "z"
};

// Reads the conversion at format[i] == '%'; false when it is not one we know.
bool Read(const char* format, std::size_t i, int nextPosition, Conversion& c) {
  std::size_t j = i + 1;
  std::size_t digits = j;
  while (format[digits] >= '0' && format[digits] <= '9') ++digits;
  c.position = nextPosition;
  if (digits > j && format[digits] == '$') {
    c.position = std::atoi(std::string(format + j, digits - j).c_str());
    j = digits + 1;
  }
  c.start = i;
  // Made anew and moved in: gcc 12 takes a literal assigned over a string that may hold text
  // for an overlapping copy.
  std::string conversion = "%";
  while (std::strchr("-+ #0", format[j]) != nullptr && format[j] != '\0') conversion += format[j++];
  while ((format[j] >= '0' && format[j] <= '9') || format[j] == '.') conversion += format[j++];
  c.conversion = std::move(conversion);
  for (const char* length : {"ll", "l", "z"}) {
    if (std::strncmp(format + j, length, std::strlen(length)) == 0) {
      c.length = std::string(length);
      j += std::strlen(length);
      break;
    }
  }
  c.type = format[j];
  if (c.type == '\0' || std::strchr("scdiuxXfge", c.type) == nullptr || c.position <= 0) return false;
  c.conversion += c.length == "z" ? "ll" : c.length;  // taken as the widest, printed as the widest
  c.conversion += c.type;
  c.end = j + 1;
  return true;
}

Argument Take(const Conversion& c, std::va_list* args) {
  switch (c.type) {
    case 's':
      return va_arg(*args, const char*);
    case 'f': case 'g': case 'e':
      return va_arg(*args, double);
    case 'c': case 'd': case 'i':
      if (c.length == "ll") return static_cast<long long>(va_arg(*args, long long));
      if (c.length == "l") return static_cast<long long>(va_arg(*args, long));
      if (c.length == "z") return static_cast<long long>(va_arg(*args, std::ptrdiff_t));
      return static_cast<long long>(va_arg(*args, int));
    default:
      if (c.length == "ll") return static_cast<unsigned long long>(va_arg(*args, unsigned long long));
      if (c.length == "l") return static_cast<unsigned long long>(va_arg(*args, unsigned long));
      if (c.length == "z") return static_cast<unsigned long long>(va_arg(*args, std::size_t));
      return static_cast<unsigned long long>(va_arg(*args, unsigned));
  }
}

// The conversion of a whole number as "ll", the width its argument was taken at.
std::string Widest(const Conversion& c) {
  std::string conversion = c.conversion;
  if (c.length.empty()) conversion.insert(conversion.size() - 1, "ll");
  else if (c.length == "l") conversion.replace(conversion.size() - 2, 1, "ll");
  return conversion;
}

std::string Print(const Conversion& c, const Argument& argument) {
  std::string conversion = c.conversion;
  char buffer[512];
  int n = -1;
  if (const auto* text = std::get_if<const char*>(&argument)) {
    return std::string(*text == nullptr ? "(null)" : *text);  // our texts give no width to %s
  } else if (const auto* real = std::get_if<double>(&argument)) {
    n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), *real);
  } else if (const auto* whole = std::get_if<long long>(&argument)) {
    conversion = Widest(c);
    n = c.type == 'c' ? std::snprintf(buffer, sizeof buffer, "%c", static_cast<int>(*whole))
                      : std::snprintf(buffer, sizeof buffer, conversion.c_str(), *whole);
  } else if (const auto* count = std::get_if<unsigned long long>(&argument)) {
    conversion = Widest(c);
    n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), *count);
  }
  return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

}  // namespace

std::string FormatPositional(const char* format, std::va_list args) {
  std::vector<Conversion> conversions;
  int next = 1;
  for (std::size_t i = 0; format[i] != '\0'; ++i) {
    if (format[i] != '%') continue;
    if (format[i + 1] == '%') {
      ++i;
      continue;
    }
    Conversion c;
    if (!Read(format, i, next, c)) continue;
    next = c.position + 1;
    conversions.push_back(c);
    i = c.end - 1;
  }
  // Every argument once, in the order of its position, with the type its conversion names.
  std::vector<Argument> arguments;
  std::va_list taken;
  va_copy(taken, args);
  for (int position = 1;; ++position) {
    const Conversion* first = nullptr;
    for (const Conversion& c : conversions)
      if (c.position == position) {
        first = &c;
        break;
      }
    if (first == nullptr) break;
    arguments.push_back(Take(*first, &taken));
  }
  va_end(taken);
  std::string text;
  std::size_t copied = 0;
  for (const Conversion& c : conversions) {
    for (std::size_t k = copied; k < c.start; ++k) {
      text += format[k];
      if (format[k] == '%' && format[k + 1] == '%') ++k;
    }
    text += static_cast<std::size_t>(c.position) <= arguments.size() ? Print(c, arguments[c.position - 1])
                                                                     : std::string(format + c.start, c.end - c.start);
    copied = c.end;
  }
  for (std::size_t k = copied; format[k] != '\0'; ++k) {
    text += format[k];
    if (format[k] == '%' && format[k + 1] == '%') ++k;
  }
  return text;
}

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
