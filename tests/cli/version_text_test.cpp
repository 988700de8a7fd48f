// Versions and ids as the command line reads and writes them.
#include <gtest/gtest.h>

#include "shared/version_text.h"

namespace ombrix::cli {
namespace {

TEST(VersionText, ParsesWhatUsersTypeAndRefusesTheRest) {
  // A version is held in hundredths, and a single decimal digit means tenths: "2.3" is 2 * 100 +
  // 30 = 230. "1000" would be 100000, which does not fit 16 bits.
  const std::vector<std::pair<const char*, std::optional<std::uint16_t>>> cases = {
      {"2.31", 231}, {"2.3", 230}, {"2", 200}, {"0.05", 5}, {"655.35", 65535},
      {"655.36", std::nullopt},  // beyond 16 bits
      {"2.031", std::nullopt}, {"2.", std::nullopt}, {".5", std::nullopt}, {"-1", std::nullopt},
      {"1e2", std::nullopt}, {"", std::nullopt}, {"1000", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseVersion(text), expected) << text;
}

TEST(VersionText, WritesVersionsAsTheDialogShowsThem) {
  EXPECT_EQ(FormatVersion(231), "2.31");
  EXPECT_EQ(FormatVersion(5), "0.05");
  EXPECT_EQ(FormatVersion(65535), "655.35");
  // The beta number sits above the low 16 bits: 7 * 65536 + 120 is version 1.20, beta 7. A zero
  // there leaves the suffix out.
  EXPECT_EQ(FormatVersionValue(7u << 16 | 120u), "1.20 beta 7");
  EXPECT_EQ(FormatVersionValue(120), "1.20");
  EXPECT_EQ(FormatId(0xC3A7), "c3a7");
  EXPECT_EQ(FormatId(0x1), "0001");
  // Either letter case is read, with or without the prefix, up to 32 bits; the nine-digit value
  // below needs 33.
  EXPECT_EQ(ParseHexId("0xC3be"), 0xC3BEu);
  EXPECT_EQ(ParseHexId("ffffffff"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseHexId("100000000"), std::nullopt);
  EXPECT_EQ(ParseHexId("c3g"), std::nullopt);
}

}  // namespace
}  // namespace ombrix::cli
