#pragma once
// CString: a UTF-16 string with printf-style formatting and string-resource loading. It owns
// its characters; copies are deep. Running out of memory raises std::bad_alloc, the one
// exception of this layer (nothing above it catches it: the process ends, as it would with the
// platform's string class and its own exception).
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

class CString {
 public:
  CString() = default;
  CString(const wchar_t* text) : m_text(text ? text : L"") {}  // NOLINT: implicit, as the platform's
  CString(std::wstring_view text) : m_text(text) {}            // NOLINT
  CString(std::wstring text) : m_text(std::move(text)) {}      // NOLINT

  // The characters, terminated; valid until the string changes or goes.
  operator const wchar_t*() const { return m_text.c_str(); }  // NOLINT
  const wchar_t* GetString() const { return m_text.c_str(); }
  const std::wstring& Str() const { return m_text; }

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }

  // printf-style, the runtime library's wide rules: %s and %c take wide strings and characters,
  // %hs a narrow string. When the format cannot be applied the string becomes empty.
  void Format(const wchar_t* format, ...);

  // Loads string resource `id` of the executable: string-table block id / 16 + 1, entry id % 16,
  // from the first block of that number that the resource loader finds, whatever its language.
  // True and the text when it exists; false and the string unchanged otherwise. An entry of
  // length 0 counts as missing, as it does for the resource loader.
  BOOL LoadString(UINT id);

  CString& operator+=(std::wstring_view more) {
    m_text += more;
    return *this;
  }
  friend CString operator+(const CString& a, std::wstring_view b) {
    CString result(a);
    result += b;
    return result;
  }
  friend bool operator==(const CString& a, std::wstring_view b) { return a.m_text == b; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.m_text == (b ? b : L""); }

 private:
  std::wstring m_text;
};

// The text of string resource `id` in `module`, pointing into the loaded resource (valid while
// the module is loaded); empty when it is missing. Walks the counted entries of the block with bounds checks: a malformed block yields nothing.
std::wstring_view FindStringResource(HMODULE module, UINT id);
