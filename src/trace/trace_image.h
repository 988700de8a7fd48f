#pragma once
// The image a trace's first line describes, from the file's bytes as the run began: its name,
// size, SHA-256 and the header's fields. ombrix-update and the page describe it alike.
#include <cstdint>
#include <span>
#include <string>

#include "firmware/image_bytes.h"
#include "trace/trace_event.h"

namespace ombrix::trace {

// The most of a file read to describe it: a file larger than any image is described by its
// start (its size and digest are those of the bytes read).
inline constexpr std::uint64_t kLargestDescribedImage = kLargestImageFile;

// `file` holds the file's bytes (at most kLargestDescribedImage of them); `name` is its name
// without folders. The header's fields are left out when the file is shorter than a header.
TraceImage DescribeTraceImage(std::string name, std::span<const std::uint8_t> file);

}  // namespace ombrix::trace
