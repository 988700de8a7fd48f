#include "firmware/utf8_text.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// One U+FFFD for each maximal ill-formed part, as browsers decode the same bytes.
TEST(Utf8Text, ReplacesEachIllFormedPartOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"fw-2.31.dat", "fw-2.31.dat"},
      {"\xE5\x9B\xBA\xE4\xBB\xB6.dat", "\xE5\x9B\xBA\xE4\xBB\xB6.dat"},  // 固件.dat
      {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},                          // four bytes, U+1F3AE
      {"bad\xFF.dat", "bad" + r + ".dat"},
      {"\x80\xBF", r + r},                         // continuation bytes alone
      {"\xE5\x9B", r},                             // cut short at the end
      {"\xE5\x9Bx", r + "x"},                      // cut short before ASCII, which is kept
      {"\xF0\x9F\x8E\xE5\x9B\xBA", r + "\xE5\x9B\xBA"},  // the breaking lead starts anew
      {"\xC0\xAF", r + r},                         // overlong
      {"\xE0\x80\xAF", r + r + r},                 // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},                 // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},         // above U+10FFFF
      {"\xF5\xFE\xFF", r + r + r},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidUtf8(c.in), c.out) << ::testing::PrintToString(c.in);
    EXPECT_EQ(ValidUtf8(c.out), c.out);
  }
}

// The same rules, one character at a time, with the value decoded: what the terminal's line
// measures its columns by.
TEST(Utf8Text, DecodesOneCharacterByTheSameRules) {
  const struct {
    std::string text;
    Utf8Char decoded;
  } cases[] = {
      {"a", {.value = U'a', .length = 1, .valid = true}},
      {"\xC3\xA9!", {.value = 0xE9, .length = 2, .valid = true}},
      {"\xE5\x9B\xBA", {.value = 0x56FA, .length = 3, .valid = true}},
      {"\xF0\x9F\x8E\xAE", {.value = 0x1F3AE, .length = 4, .valid = true}},
      {"\xE5\x9Bx", {.value = 0xFFFD, .length = 2, .valid = false}},  // cut short: the maximal part
      {"\xED\xA0\x80", {.value = 0xFFFD, .length = 1, .valid = false}},  // a surrogate, byte by byte
      {"\xFF", {.value = 0xFFFD, .length = 1, .valid = false}},
  };
  for (const auto& c : cases) {
    const Utf8Char got = DecodeUtf8(c.text, 0);
    EXPECT_EQ(got.value, c.decoded.value) << ::testing::PrintToString(c.text);
    EXPECT_EQ(got.length, c.decoded.length) << ::testing::PrintToString(c.text);
    EXPECT_EQ(got.valid, c.decoded.valid) << ::testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace ombrix
