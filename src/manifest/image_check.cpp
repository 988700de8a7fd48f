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

const char* ImageMatchProblem(ImageMatch match) {
  switch (match) {
    case ImageMatch::Matches: return "it matches the manifest";
    case ImageMatch::TooLarge: return "it is larger than any firmware image";
    case ImageMatch::OtherSize: return "its length is not the one the manifest gives";
    case ImageMatch::OtherDigest: return "its SHA-256 is not the one the manifest gives";
    case ImageMatch::TooShort: return "it is shorter than an image header";
    case ImageMatch::OtherProduct: return "its header names another product id than the manifest";
    case ImageMatch::OtherVersion: return "its header names another version than the manifest";
  }
  return "it does not match the manifest";
}

}  // namespace ombrix
