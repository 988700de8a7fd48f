#pragma once
// Region reads of the image payload. Every call opens the file at the path it was given (the
// chosen image's m_firmwarePath, which the owner keeps), seeks to 28 + address, reads and
// closes again: no handle and no payload survive between calls.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "ports/image_file.h"

namespace ombrix {

// The largest region FirmwareRegionCrc reads: one flash block.
inline constexpr std::uint32_t kFirmwareCrcBufferSize = 4096;

class FirmwareImage {
 public:
  // `path` is read at every call and must outlive this object; its owner changes it only while
  // no region is being read.
  FirmwareImage(ImageFile& imageFile, const std::filesystem::path& path) : m_imageFile(imageFile), m_path(path) {}

  // Reads `length` payload bytes from flash address `address` into `buffer`.
  // True only when exactly `length` bytes were read; false when the file could not be opened
  // or ends before the region does (the buffer then holds nothing to rely on).
  bool ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);

  // Crc16 over `length` (at most 4096) payload bytes from `address`. nullopt when the region
  // could not be read in full, or `length` exceeds 4096. Length 0 gives 0xFFFF.
  std::optional<std::uint16_t> FirmwareRegionCrc(std::uint32_t address, std::uint32_t length);

 private:
  ImageFile& m_imageFile;
  const std::filesystem::path& m_path;
};

}  // namespace ombrix
