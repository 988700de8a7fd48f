#pragma once
// CRC-16 as the boot loader computes it (the MODBUS variant): reflected polynomial 0xA001,
// initial value 0xFFFF, no final XOR, bytes taken least significant bit first, bit by bit.
// Check value: "123456789" gives 0x4B37; no bytes give 0xFFFF.
#include <cstdint>
#include <span>

namespace ombrix {

std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

}  // namespace ombrix
