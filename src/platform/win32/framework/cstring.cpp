// CString: printf-style formatting into a wide string, and loading from the string table.
#include "platform/win32/framework/cstring.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win32/framework/cwinapp.h"

void CString::Format(const wchar_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list measure;
  va_copy(measure, args);
  // The runtime's own wide formatter (not the C99 one the compiler may substitute for the
  // standard names), so %s means a wide string as callers of this class expect.
  const int length = _vscwprintf(format, measure);
  va_end(measure);
  if (length < 0) {
    m_text.clear();
    va_end(args);
    return;
  }
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int written = _vsnwprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
  m_text = std::move(text);
}

std::wstring_view FindStringResource(HMODULE module, UINT id) {
  // A string-table block holds 16 entries, each a 16-bit length followed by that many UTF-16
  // units; block n holds the ids 16 * (n - 1) .. 16 * n - 1.
  HRSRC block = ::FindResourceW(module, MAKEINTRESOURCEW(id / 16 + 1), MAKEINTRESOURCEW(6));
  if (!block) return {};
  HGLOBAL loaded = ::LoadResource(module, block);
  const DWORD size = ::SizeofResource(module, block);
  const auto* units = static_cast<const WCHAR*>(loaded ? ::LockResource(loaded) : nullptr);
  if (!units) return {};
  const std::size_t available = size / sizeof(WCHAR);
  std::size_t at = 0;
  for (UINT entry = 0; entry < id % 16; ++entry) {
    if (at >= available) return {};
    at += 1 + units[at];
  }
  if (at >= available) return {};
  const std::size_t length = units[at];
  if (length > available - at - 1) return {};
  return {reinterpret_cast<const wchar_t*>(units + at + 1), length};
}

BOOL CString::LoadString(UINT id) {
  std::wstring_view text = FindStringResource(AfxGetResourceHandle(), id);
  if (text.empty()) return FALSE;
  m_text.assign(text);
  return TRUE;
}
