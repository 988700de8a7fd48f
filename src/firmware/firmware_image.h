#pragma once
// Region reads of the image payload. Every call opens the file named by m_firmwarePath, seeks
// to 28 + address, reads and closes again: no handle and no payload survive between calls.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "ports/image_file.h"

namespace ombrix {

// The largest region FirmwareRegionCrc reads: one flash block.
inline constexpr std::uint32_t kFirmwareCrcBufferSize = 4096;

class FirmwareImage {
 public:
  explicit FirmwareImage(ImageFile* imageFile) : m_imageFile(imageFile) {}

  // Reads `length` payload bytes from flash address `address` into `buffer`.
  // True only when exactly `length` bytes were read; false when the file could not be opened
  // or ends before the region does (the buffer then holds nothing to rely on).
  bool ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);

  // Crc16 over `length` (at most 4096) payload bytes from `address`. nullopt when the region
  // could not be read in full, or `length` exceeds 4096. Length 0 gives 0xFFFF.
  std::optional<std::uint16_t> FirmwareRegionCrc(std::uint32_t address, std::uint32_t length);

  // Full path of the chosen image; set before a worker starts and left alone while it runs.
  std::filesystem::path m_firmwarePath;

 protected:
  ImageFile* m_imageFile;
};

}  // namespace ombrix
