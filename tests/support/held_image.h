#pragma once
// An image as an update holds it once it has been read: a payload whose header announces all
// of it, or none at all. For tests of the commands that serve regions from it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "firmware/image_bytes.h"

namespace ombrix::testing {

struct HeldImage {
  // 28 header bytes (zero but for imageSize, the payload's length) followed by `payload`.
  void SetPayload(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> file(kFirmwareHeaderSize + payload.size());
    const auto size = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) file[8 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (!payload.empty()) std::memcpy(file.data() + kFirmwareHeaderSize, payload.data(), payload.size());
    bytes = *ImageBytes::FromFile(std::move(file));
  }
  // No image: every region read of it fails.
  void Clear() { bytes = {}; }

  ImageBytes bytes;
};

}  // namespace ombrix::testing
