#pragma once
// An image as one update read it: the 28-byte header and the imageSize payload bytes it
// announces, in memory, shared by everything the update does and never changed. Every check,
// comparison, piece and verification of an update is served from these bytes, so what was
// checked is what is written, whatever happens to the file afterwards.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "firmware/firmware_header.h"

namespace ombrix {

// The largest image any front end reads: a header and 16 MiB of flash, above any controller's.
// An image that announces more is refused before anything of its payload is read.
inline constexpr std::uint64_t kLargestImageFile = kFirmwareHeaderSize + 16 * 1024 * 1024;

class ImageBytes {
 public:
  ImageBytes() = default;  // no image

  // The image in `file`: its header and the imageSize bytes behind it (anything further is
  // dropped). nullopt when `file` is shorter than that or longer than kLargestImageFile allows.
  static std::optional<ImageBytes> FromFile(std::vector<std::uint8_t> file);

  bool Empty() const { return m_file == nullptr; }
  // All zero for an empty one.
  FirmwareHeader Header() const;
  // The header and the payload, as they stood in the file (empty for an empty one).
  std::span<const std::uint8_t> File() const;
  // The payload: the byte for flash address A at A.
  std::span<const std::uint8_t> Payload() const;

 private:
  // Copies share the bytes; nobody can change them.
  std::shared_ptr<const std::vector<std::uint8_t>> m_file;
};

}  // namespace ombrix
