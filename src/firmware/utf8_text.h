#pragma once
// Text from outside (file names, notes, what a user typed) is not always UTF-8: a Linux file
// name is any bytes. Before such text is shown or written into JSON, its bad bytes are
// replaced here, and only here, so every front end shows the same text for the same bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace ombrix {

// `text` with every ill-formed sequence replaced by U+FFFD, one for each maximal ill-formed
// part (as the Unicode standard recommends and browsers decode): "bad\xff.dat" becomes
// "bad\uFFFD.dat", a sequence cut short one U+FFFD, overlong forms and surrogates one per byte.
// Valid UTF-8 comes back unchanged.
std::string ValidUtf8(std::string_view text);

// One character of `text` from byte `at` (below text.size()): its value and its bytes when a
// well-formed sequence begins there; otherwise `valid` false, the value U+FFFD and the length
// of the maximal ill-formed part (at least 1), which ValidUtf8 replaces by one U+FFFD.
struct Utf8Char {
  char32_t value = 0xFFFD;
  std::size_t length = 1;
  bool valid = false;
};
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

}  // namespace ombrix
