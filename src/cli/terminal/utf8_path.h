#pragma once
// Paths from and to the UTF-8 of the command line and of our output. A std::string path is
// read in the ANSI code page on Windows, which loses every character outside it; through
// char8_t the conversion is UTF-8 on every system. A Linux name that is not UTF-8 is shown with
// its bad bytes replaced (ValidUtf8), as everywhere else.
#include <filesystem>
#include <string>
#include <string_view>

#include "firmware/utf8_text.h"

namespace ombrix::cli {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return ValidUtf8(std::string(utf8.begin(), utf8.end()));
}

}  // namespace ombrix::cli
