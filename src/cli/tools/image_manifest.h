#pragma once
// ombrix-make-image --manifest: puts an image's entry, with its SHA-256, into a firmware
// manifest, so that a maker never computes a digest by hand.
#include <filesystem>
#include <string>

#include "texts/localized_texts.h"

namespace ombrix::cli {

struct ManifestWrite {
  std::string failure;    // empty on success, else what went wrong, for the user
  std::string entryFile;  // the image as the entry names it, relative to the manifest
  bool replaced = false;  // an entry for the same product id and version was replaced
};

// Reads the image at `image` (its header gives the product id and version) and writes the
// manifest at `manifest` (created when missing) with the entry for it. The image must lie in
// the manifest's folder or below it. The manifest is replaced in one step: a failure leaves the
// old one as it was. The failure is in `language` (the one translation was started in).
ManifestWrite PutImageInManifest(const std::filesystem::path& manifest, const std::filesystem::path& image,
                                 const std::string& notes, TextSet language);

}  // namespace ombrix::cli
