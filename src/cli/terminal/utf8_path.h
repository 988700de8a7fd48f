#pragma once
// Paths from and to the UTF-8 of the command line and of our output. A std::string path is
// read in the ANSI code page on Windows, which loses every character outside it; through
// char8_t the conversion is UTF-8 on every system. A Linux name that is not UTF-8 is shown with
// its bad bytes replaced (ValidUtf8), as everywhere else. A name in a line for a person is shown
// with its control characters escaped (ShownText), so that a name cannot move the cursor, clear
// the screen or set the window's title; JSON keeps them, as JSON's own escapes.
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/terminal/shown_text.h"
#include "firmware/utf8_text.h"

namespace ombrix::cli {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return ValidUtf8(std::string(utf8.begin(), utf8.end()));
}

// The path for a line for a person: valid UTF-8, every control character escaped.
inline std::string ShownPath(const std::filesystem::path& path) { return ShownText(Utf8FromPath(path)); }

}  // namespace ombrix::cli
