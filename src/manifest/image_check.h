#pragma once
// Whether an image file is the one a manifest entry names, checked on its bytes before anything
// is sent to a controller: its SHA-256 over the whole file, then its header's product id and
// version against the entry's.
#include <cstdint>
#include <span>

#include "manifest/firmware_manifest.h"

namespace ombrix {

enum class ImageMatch {
  Matches,
  TooLarge,       // above kMaxManifestImageBytes
  OtherSize,      // not the length the entry gives
  OtherDigest,    // not the file the manifest names (damaged, or replaced)
  TooShort,       // shorter than its header
  OtherProduct,   // the header's product id is not the entry's
  OtherVersion,   // the header's version or beta is not the entry's
};

ImageMatch CheckImage(std::span<const std::uint8_t> file, const ManifestEntry& entry);

}  // namespace ombrix
