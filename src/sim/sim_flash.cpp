// The simulated flash: block erase, programming only where erased, and the CRC of a region.
#include "sim/sim_flash.h"

#include <algorithm>

#include "firmware/crc16.h"

namespace ombrix::sim {

// Holds the flash as one byte vector sized here, with each operation checking its address before
// it touches a byte. Erasing returns a block to 0xFF, the state Program demands of its whole
// target, so a host has to erase before it rewrites. Set skips that demand and cuts off what does
// not fit instead of refusing it.
SimFlash::SimFlash(std::uint32_t size) : m_bytes(size, 0xFF) {}

bool SimFlash::Inside(std::uint32_t address, std::uint64_t length) const {
  // Summed in 64 bits: in 32, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
  return static_cast<std::uint64_t>(address) + length <= m_bytes.size();
}

SimStatus SimFlash::EraseBlock(std::uint32_t address) {
  if (address % kSimBlockSize != 0 || address >= m_bytes.size()) return SimStatus::BadAddress;
  // In a flash of 10000 bytes the block at 8192 ends at 10000, not 12288.
  const std::size_t end = std::min<std::size_t>(m_bytes.size(), std::size_t{address} + kSimBlockSize);
  std::fill(m_bytes.begin() + address, m_bytes.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0xFF});
  return SimStatus::Ok;
}

SimStatus SimFlash::Program(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (!Inside(address, bytes.size())) return SimStatus::BadAddress;
  const auto target = m_bytes.begin() + address;
  if (!std::all_of(target, target + static_cast<std::ptrdiff_t>(bytes.size()),
                   [](std::uint8_t b) { return b == 0xFF; }))
    return SimStatus::NotErased;
  std::copy(bytes.begin(), bytes.end(), target);
  return SimStatus::Ok;
}

SimStatus SimFlash::RegionCrc(std::uint32_t address, std::uint32_t length, std::uint16_t& crc) const {
  if (!Inside(address, length)) return SimStatus::BadAddress;
  crc = Crc16(std::span(m_bytes).subspan(address, length));
  return SimStatus::Ok;
}

void SimFlash::Set(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (address >= m_bytes.size()) return;
  // The return above keeps this subtraction from wrapping.
  const std::size_t count = std::min<std::size_t>(bytes.size(), m_bytes.size() - address);
  std::copy_n(bytes.begin(), count, m_bytes.begin() + address);
}

}  // namespace ombrix::sim
