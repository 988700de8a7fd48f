// An image file read once and described: its header, its length, its blocks and any refusal.
#include "update/image_description.h"

#include <array>
#include <cstring>

namespace ombrix {

ImageDescription DescribeImage(ImageFile& imageFile, const std::filesystem::path& path) {
  ImageDescription description;
  std::array<std::uint8_t, kFirmwareHeaderSize> bytes{};
  description.read = imageFile.Read(path, 0, bytes, &description.fileSize);
  if (description.read == ImageProblem::None) std::memcpy(&description.header, bytes.data(), bytes.size());
  return description;
}

}  // namespace ombrix
