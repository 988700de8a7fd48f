#pragma once
// Writing a manifest entry, so that a maker never computes a digest by hand.
#include <string>
#include <string_view>

#include "manifest/firmware_manifest.h"

namespace ombrix {

struct ManifestUpdate {
  std::string json;   // the new manifest, when error has not failed
  ManifestError error;
  bool replaced = false;  // an entry for the same product id and version was replaced
};

// `existing` (empty: a new manifest) with `entry` in it: an entry for the same product id and
// version is replaced, else the entry is added at the end. Everything else in the document is
// kept. A manifest that cannot be read is left alone and its error returned.
ManifestUpdate PutManifestEntry(std::string_view existing, const ManifestEntry& entry);

}  // namespace ombrix
