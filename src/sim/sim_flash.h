#pragma once
// The simulated controller's flash: erased in 4096-byte blocks to 0xFF, programmed only where
// it is erased.
//
// Programming model: like the flash controllers of the small MCUs these boot loaders run on,
// a location can be programmed once after an erase. A write that touches any byte that is not
// 0xFF is refused as a whole (NotErased) and leaves the flash as it was, so a host that
// writes without erasing, or writes the same piece twice, sees the fault instead of silently
// ANDed bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "sim/sim_controller.h"

namespace ombrix::sim {

class SimFlash {
 public:
  // `size` bytes, all erased. The last block may be shorter than 4096 bytes.
  explicit SimFlash(std::uint32_t size);

  std::uint32_t Size() const { return static_cast<std::uint32_t>(m_bytes.size()); }
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

  // Erases the block at `address`. BadAddress unless it starts a block inside the flash.
  SimStatus EraseBlock(std::uint32_t address);

  // Programs `bytes` at `address`. BadAddress when any byte lies past the end; NotErased when
  // any target byte is not 0xFF. On failure nothing is changed.
  SimStatus Program(std::uint32_t address, std::span<const std::uint8_t> bytes);

  // CRC-16 of `length` bytes from `address`. BadAddress when the region leaves the flash.
  SimStatus RegionCrc(std::uint32_t address, std::uint32_t length, std::uint16_t& crc) const;

  // Test set-up: stores `bytes` at `address` whatever the flash holds; bytes past the end are
  // dropped.
  void Set(std::uint32_t address, std::span<const std::uint8_t> bytes);

 private:
  bool Inside(std::uint32_t address, std::uint64_t length) const;
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace ombrix::sim
