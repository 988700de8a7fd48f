// The first line's description of an image, from its bytes.
#include "trace/trace_image.h"

#include <algorithm>
#include <cstring>

#include "firmware/firmware_header.h"
#include "manifest/sha256.h"

namespace ombrix::trace {

TraceImage DescribeTraceImage(std::string name, std::span<const std::uint8_t> file) {
  TraceImage image;
  image.name = std::move(name);
  image.size = file.size();
  image.sha256 = DigestToHex(Sha256Of(file));
  if (file.size() >= kFirmwareHeaderSize) {
    FirmwareHeader header{};
    std::memcpy(&header, file.data(), kFirmwareHeaderSize);
    image.productId = header.productId;
    image.version = header.version;
    image.beta = header.beta;
    image.imageSize = header.imageSize;
  }
  return image;
}

}  // namespace ombrix::trace
