#pragma once
// The 28-byte header at the start of every image file, kept exactly as it stands in the file.
// Each multi-byte field is a little-endian byte array read byte by byte, so the struct is
// right on any host and has no padding.
#include <array>
#include <cstdint>

#include "firmware/little_endian.h"

namespace ombrix {

struct LeU16 {
  std::array<std::uint8_t, 2> bytes{};
  constexpr operator std::uint16_t() const { return GetLe16(bytes.data()); }
};

struct LeU32 {
  std::array<std::uint8_t, 4> bytes{};
  constexpr operator std::uint32_t() const { return GetLe32(bytes.data()); }
};

struct FirmwareHeader {
  LeU16 version;                            // firmware version in hundredths: 123 is 1.23
  LeU16 beta;                               // beta number; 0 marks a release
  std::array<std::uint8_t, 4> reserved1{};  // not interpreted
  LeU32 imageSize;                          // payload bytes to program, from flash address 0
  LeU32 productId;                          // the id the controller reports for itself
  std::array<std::uint8_t, 12> reserved2{}; // not interpreted

  // Bytes 0..3 as one number: version in the low half, beta in the high half. The same form as
  // the boot loader's version answer; the two are compared directly.
  constexpr std::uint32_t VersionValue() const {
    return std::uint32_t{version} | (std::uint32_t{beta} << 16);
  }
};

static_assert(sizeof(FirmwareHeader) == 28, "the image header is 28 bytes on every host");
static_assert(alignof(FirmwareHeader) == 1);

inline constexpr std::uint64_t kFirmwareHeaderSize = sizeof(FirmwareHeader);

}  // namespace ombrix
