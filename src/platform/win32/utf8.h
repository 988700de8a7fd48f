#pragma once
// UTF-8 <-> UTF-16 for paths that cross the port: the core speaks UTF-8, Windows UTF-16.
#include <string>
#include <string_view>

namespace ombrix {

// False when `utf8` is not valid UTF-8 (or too long to convert); `wide` is then empty.
bool WideFromUtf8(std::string_view utf8, std::wstring& wide);

// Unpaired surrogates become U+FFFD, so the result always exists; a path converted that way
// will not open again, which is the honest outcome for a name we cannot represent.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace ombrix
