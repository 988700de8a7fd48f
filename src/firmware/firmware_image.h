#pragma once
// Region reads of the image payload, served from the image one update read (ImageBytes): the
// dialog's ReadFirmwareRegion and FirmwareRegionCrc, which once opened the file for every
// region, now copy from those bytes, so nothing read by an update can differ from what was
// checked.
#include <cstdint>
#include <optional>

#include "firmware/image_bytes.h"

namespace ombrix {

// The largest region FirmwareRegionCrc reads: one flash block.
inline constexpr std::uint32_t kFirmwareCrcBufferSize = 4096;

// The two region reads the programming commands are built on. FirmwareImage serves them from
// one update's bytes; the dialog serves them, under its own names, from the update under way.
class ImageRegions {
 public:
  virtual ~ImageRegions() = default;
  // Copies `length` payload bytes from flash address `address` into `buffer`. True only when
  // the payload holds the whole region (the buffer otherwise holds nothing to rely on).
  virtual bool ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) = 0;
  // Crc16 over `length` (at most 4096) payload bytes from `address`; nullopt when the region is
  // not all in the payload, or `length` exceeds 4096. Length 0 gives 0xFFFF.
  virtual std::optional<std::uint16_t> FirmwareRegionCrc(std::uint32_t address, std::uint32_t length) = 0;

 protected:
  ImageRegions() = default;
  ImageRegions(const ImageRegions&) = default;
  ImageRegions& operator=(const ImageRegions&) = default;
};

class FirmwareImage final : public ImageRegions {
 public:
  // `image` is read at every call and must outlive this object; its owner changes it only while
  // no region is being read.
  explicit FirmwareImage(const ImageBytes& image) : m_image(image) {}

  // Copies `length` payload bytes from flash address `address` into `buffer`.
  // True only when the payload holds the whole region; false otherwise, and for no image (the
  // buffer then holds nothing to rely on).
  bool ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) override;

  // Crc16 over `length` (at most 4096) payload bytes from `address`. nullopt when the region
  // is not all in the payload, or `length` exceeds 4096. Length 0 gives 0xFFFF.
  std::optional<std::uint16_t> FirmwareRegionCrc(std::uint32_t address, std::uint32_t length) override;

 private:
  const ImageBytes& m_image;
};

}  // namespace ombrix
