// CRC-16 computed bit by bit, as the boot loader computes it.
#include "firmware/crc16.h"

namespace ombrix {

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
  // Bit by bit, exactly as the boot loader does it; a table would be faster but would be one
  // more thing that could disagree with the device.
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ byte);
    for (int bit = 0; bit < 8; ++bit) {
      const bool lowBitSet = (crc & 1U) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1);
      if (lowBitSet) crc = static_cast<std::uint16_t>(crc ^ 0xA001U);
    }
  }
  return crc;
}

}  // namespace ombrix
