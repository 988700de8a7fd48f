// Conversions between the core's UTF-8 and the UTF-16 that Windows takes.
#include "platform/win32/utf8.h"

#include <windows.h>

#include <climits>

namespace ombrix {

// Both conversions call the system's converter twice, first without a buffer to learn the length,
// then to fill a string of exactly that length; a failed call leaves the result empty.
bool WideFromUtf8(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  // The converter fails on a length of 0, so empty input has to succeed here.
  if (utf8.empty()) return true;
  if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int inLength = static_cast<int>(utf8.size());
  const int outLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, nullptr, 0);
  if (outLength <= 0) return false;
  wide.resize(static_cast<std::size_t>(outLength));
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inLength, wide.data(), outLength) !=
      outLength) {
    wide.clear();
    return false;
  }
  return true;
}

std::string Utf8FromWide(std::wstring_view wide) {
  std::string utf8;
  // One UTF-16 unit gives at most three UTF-8 bytes (a surrogate pair, two units, gives four), so
  // this bound keeps outLength within an int.
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX / 3)) return utf8;
  const int inLength = static_cast<int>(wide.size());
  const int outLength = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLength, nullptr, 0, nullptr, nullptr);
  if (outLength <= 0) return utf8;
  utf8.resize(static_cast<std::size_t>(outLength));
  if (::WideCharToMultiByte(CP_UTF8, 0, wide.data(), inLength, utf8.data(), outLength, nullptr, nullptr) !=
      outLength) {
    utf8.clear();
  }
  return utf8;
}

}  // namespace ombrix
