// An image file checked against its manifest entry: SHA-256 first, then header product and version.
#include "manifest/image_check.h"

#include <cstring>

#include "firmware/firmware_header.h"
#include "manifest/manifest_limits.h"

namespace ombrix {

ImageMatch CheckImage(std::span<const std::uint8_t> file, const ManifestEntry& entry) {
  if (file.size() > kMaxManifestImageBytes) return ImageMatch::TooLarge;
  if (entry.size && file.size() != *entry.size) return ImageMatch::OtherSize;
  if (Sha256Of(file) != entry.sha256) return ImageMatch::OtherDigest;
  // The digest matched, so the maker published this very file; its header must still be the
  // entry's, or the manifest would offer one version and install another.
  if (file.size() < kFirmwareHeaderSize) return ImageMatch::TooShort;
  FirmwareHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  if (header.productId != entry.productId) return ImageMatch::OtherProduct;
  if (header.VersionValue() != entry.VersionValue()) return ImageMatch::OtherVersion;
  return ImageMatch::Matches;
}

}  // namespace ombrix
