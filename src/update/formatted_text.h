#pragma once
// printf-style formatting of the product's fixed texts into a string of exactly the right size.
// Internal to the update procedure: every format passed is one of our own constants, and every
// %s argument is one of our own texts.
#include <cstdio>
#include <string>

namespace ombrix::detail {

// The formatted text; empty if the C library refuses the format (it never does for ours).
template <typename... Args>
std::string FormatText(const char* format, Args... args) {
  // The first pass measures, the second writes into a buffer of exactly that size; nothing is
  // written beyond it whatever the arguments hold.
  const int needed = std::snprintf(nullptr, 0, format, args...);
  if (needed < 0) return {};
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  const int written = std::snprintf(text.data(), text.size(), format, args...);
  if (written != needed) return {};
  text.resize(static_cast<std::size_t>(needed));
  return text;
}

}  // namespace ombrix::detail
