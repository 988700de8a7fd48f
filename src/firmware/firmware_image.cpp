// Region reads and region CRCs of the payload, served from the bytes the update read.
#include "firmware/firmware_image.h"

#include <algorithm>
#include <span>

#include "firmware/crc16.h"

namespace ombrix {

bool FirmwareImage::ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
  if (buffer == nullptr && length != 0) return false;
  // Even a region of no bytes needs an image: without one, whatever was asked of it fails.
  if (m_image.Empty()) return false;
  const std::span<const std::uint8_t> payload = m_image.Payload();
  // Computed in 64 bits so that no region wraps round to the payload's start.
  if (std::uint64_t{address} + length > payload.size()) return false;
  std::copy_n(payload.begin() + address, length, buffer);
  return true;
}

std::optional<std::uint16_t> FirmwareImage::FirmwareRegionCrc(std::uint32_t address, std::uint32_t length) {
  if (length > kFirmwareCrcBufferSize || m_image.Empty()) return std::nullopt;
  const std::span<const std::uint8_t> payload = m_image.Payload();
  if (std::uint64_t{address} + length > payload.size()) return std::nullopt;
  return Crc16(payload.subspan(address, length));
}

}  // namespace ombrix
