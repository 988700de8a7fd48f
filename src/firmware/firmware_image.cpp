#include "firmware/firmware_image.h"

#include <array>
#include <span>

#include "firmware/crc16.h"
#include "firmware/firmware_header.h"

namespace ombrix {

bool FirmwareImage::ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
  if (buffer == nullptr && length != 0) return false;
  // The payload starts behind the header: flash address A is file offset 28 + A. Computed in
  // 64 bits so that no address wraps round into the header.
  const std::uint64_t offset = kFirmwareHeaderSize + std::uint64_t{address};
  // Even a region of no bytes opens the file: an image that has gone missing is a failure
  // whatever was asked of it.
  return m_imageFile.Read(m_path, offset, std::span<std::uint8_t>(buffer, length)) == ImageRead::Ok;
}

std::optional<std::uint16_t> FirmwareImage::FirmwareRegionCrc(std::uint32_t address, std::uint32_t length) {
  if (length > kFirmwareCrcBufferSize) return std::nullopt;
  std::array<std::uint8_t, kFirmwareCrcBufferSize> buffer{};
  if (!ReadFirmwareRegion(address, length, buffer.data())) return std::nullopt;
  return Crc16(std::span<const std::uint8_t>(buffer.data(), length));
}

}  // namespace ombrix
