// An image file checked against its manifest entry: SHA-256 first, then header product and version.
#include "manifest/image_check.h"

#include <cstring>
#include <utility>
#include <vector>

#include "firmware/firmware_header.h"
#include "manifest/manifest_limits.h"

namespace ombrix {

ImageProblem CheckImage(std::span<const std::uint8_t> file, const ManifestEntry& entry) {
  if (file.size() > kMaxManifestImageBytes) return ImageProblem::TooLarge;
  if (entry.size && file.size() != *entry.size) return ImageProblem::OtherSize;
  if (Sha256Of(file) != entry.sha256) return ImageProblem::OtherDigest;
  // The digest matched, so the maker published this very file; its header must still be the
  // entry's, or the manifest would offer one version and install another.
  if (file.size() < kFirmwareHeaderSize) return ImageProblem::TooShort;
  FirmwareHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  if (header.productId != entry.productId) return ImageProblem::OtherProduct;
  if (header.VersionValue() != entry.VersionValue()) return ImageProblem::OtherVersion;
  return ImageProblem::None;
}

EntryImage ImageForEntry(std::span<const std::uint8_t> file, const ManifestEntry& entry) {
  const ImageProblem problem = CheckImage(file, entry);
  if (problem != ImageProblem::None) return {.problem = problem};
  std::optional<ImageBytes> image = ImageBytes::FromFile(std::vector<std::uint8_t>(file.begin(), file.end()));
  if (!image) return {.problem = ImageProblem::Incomplete};
  return {.image = std::move(*image)};
}

}  // namespace ombrix
