/*
 * Lays 28 raw file bytes over a FirmwareHeader and checks the values its fields and VersionValue
 * give, which pins both the field offsets and the byte order.
 */
#include "firmware/firmware_header.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ombrix {
namespace {

FirmwareHeader FromFileBytes(const std::array<std::uint8_t, 28>& bytes) {
  FirmwareHeader header;
  // The copy runs over the header's own bytes, so FirmwareHeader must be trivially copyable and no
  // smaller than 28 bytes.
  std::memcpy(&header, bytes.data(), bytes.size());
  return header;
}

TEST(FirmwareHeader, FieldsDecodeLittleEndianFromTheFileBytes) {
  const FirmwareHeader header = FromFileBytes({
      0x66, 0x00, 0x01, 0x00,                          // version 102, beta 1
      0xDE, 0xAD, 0xBE, 0xEF,                          // reserved1
      0x00, 0x10, 0x00, 0x00,                          // imageSize 4096
      0xBE, 0xC3, 0x00, 0x00,                          // productId 0xC3BE
      1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});         // reserved2
  EXPECT_EQ(std::uint16_t{header.version}, 102);
  EXPECT_EQ(std::uint16_t{header.beta}, 1);
  EXPECT_EQ(std::uint32_t{header.imageSize}, 4096U);
  EXPECT_EQ(std::uint32_t{header.productId}, 0xC3BEU);
  // beta fills the upper half and version the lower: 1 << 16 | 102 is 0x00010066.
  EXPECT_EQ(header.VersionValue(), 0x00010066U);
}

TEST(FirmwareHeader, AllFourBytesOfWideFieldsCount) {
  // The upper half of productId is part of the value: such an image matches no controller.
  const FirmwareHeader header = FromFileBytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12,
                                               0xBE, 0xC3, 0x01, 0x00});
  // BE C3 01 00 read as 16 bits would give 0xC3BE and lose the 1.
  EXPECT_EQ(std::uint32_t{header.productId}, 0x0001C3BEU);
  EXPECT_EQ(std::uint32_t{header.imageSize}, 0x12345678U);
  EXPECT_EQ(header.VersionValue(), 0xFFFFFFFFU);
}

}  // namespace
}  // namespace ombrix
