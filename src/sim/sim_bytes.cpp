/*
 * Stores and loads multi-byte fields one byte at a time, so neither the host's byte order nor
 * alignment matters, and computes a CRC-16 bit by bit.
 */
#include "sim/sim_bytes.h"

namespace ombrix::sim::bytes {

void PutLe16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::uint8_t* at, std::uint32_t value) {
  // 0x12345678 is stored as 78 56 34 12.
  PutLe16(at, static_cast<std::uint16_t>(value));
  PutLe16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint16_t GetLe16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t GetLe32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(GetLe16(at)) | (static_cast<std::uint32_t>(GetLe16(at + 2)) << 16);
}

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ byte);
    for (int bit = 0; bit < 8; ++bit) {
      // Saved before the shift drops it, since it decides the XOR: 0xFFFF shifts to 0x7FFF, then
      // becomes 0xDFFE.
      const bool lsb = (crc & 1u) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1);
      if (lsb) crc = static_cast<std::uint16_t>(crc ^ 0xA001);
    }
  }
  return crc;
}

}  // namespace ombrix::sim::bytes
