#pragma once
// Whether an image file is the one a manifest entry names, checked on its bytes before anything
// is sent to a controller: its SHA-256 over the whole file, then its header's product id and
// version against the entry's.
#include <cstdint>
#include <span>

#include "firmware/image_bytes.h"
#include "firmware/image_problem.h"
#include "manifest/firmware_manifest.h"

namespace ombrix {

// None when `file` is the entry's; else TooLarge (above kMaxManifestImageBytes), OtherSize (not
// the length the entry gives), OtherDigest, TooShort (shorter than its header), OtherProduct or
// OtherVersion (its header is not the entry's).
ImageProblem CheckImage(std::span<const std::uint8_t> file, const ManifestEntry& entry);

// An image file's bytes, as a front end read them once, taken for the entry that names them.
struct EntryImage {
  ImageProblem problem = ImageProblem::None;
  ImageBytes image{};  // when problem is None: the header and payload checked, to be written
};

// CheckImage, then the image those very bytes hold: Incomplete when the digest matched but the
// file is shorter than its header announces (or announces more than any image holds). The one
// read from a manifest's entry to an update's image, for ombrix-update and the page.
EntryImage ImageForEntry(std::span<const std::uint8_t> file, const ManifestEntry& entry);

}  // namespace ombrix
