#pragma once
// The bounds of a manifest and of the image it names, the same for ombrix-update and the page
// (which receives them through its constants): a file or download larger than these, or a
// download that takes longer, is refused instead of waited for.
#include <cstdint>

#include "firmware/image_bytes.h"

namespace ombrix {

inline constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;
// The largest image: the one bound every front end reads an image within.
inline constexpr std::uint64_t kMaxManifestImageBytes = kLargestImageFile;
// How long the page waits for the manifest, and for an image, before giving up.
inline constexpr std::uint32_t kManifestFetchTimeoutMs = 15'000;
inline constexpr std::uint32_t kImageFetchTimeoutMs = 120'000;

}  // namespace ombrix
