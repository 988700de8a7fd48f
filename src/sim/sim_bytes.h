#pragma once
// Little-endian fields and the boot loader's CRC-16 (MODBUS form), for the simulated boot
// loader's own use. Kept here so the simulator depends on nothing but the report layout.
#include <cstdint>
#include <span>

namespace ombrix::sim::bytes {

void PutLe16(std::uint8_t* at, std::uint16_t value);
void PutLe32(std::uint8_t* at, std::uint32_t value);
std::uint16_t GetLe16(const std::uint8_t* at);
std::uint32_t GetLe32(const std::uint8_t* at);

// Reflected polynomial 0xA001, initial value 0xFFFF, no final XOR; no bytes give 0xFFFF.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

}  // namespace ombrix::sim::bytes
