#include "firmware/crc16.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ombrix {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct CrcCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint16_t crc;
};

TEST(Crc16, KnownValues) {
  const CrcCase cases[] = {
      {"check value", Bytes("123456789"), 0x4B37},
      {"no bytes", {}, 0xFFFF},
      {"one zero byte", {0x00}, 0x40BF},
      // A read of 10 holding registers as it appears on a bus, its CRC sent as C5 CD.
      {"bus frame", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xCDC5},
  };
  for (const auto& c : cases) EXPECT_EQ(Crc16(c.bytes), c.crc) << c.name;
}

TEST(Crc16, FrameFollowedByItsCrcLeastSignificantByteFirstChecksToZero) {
  // Holds only when bits go in least significant first with the reflected polynomial.
  std::vector<std::uint8_t> frame = Bytes("boot loader frame with odd length");
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  EXPECT_EQ(Crc16(frame), 0);
}

}  // namespace
}  // namespace ombrix
