/*
 * Reads the first header's worth of an image file through the ImageFile port and describes it as
 * JSON text. Each failed read, and a file over the size limit, returns before the header is
 * interpreted.
 */
#include "web/image_description.h"

#include <array>
#include <cstring>

#include "cli/version_text.h"
#include "firmware/firmware_header.h"
#include "platform/web/browser_image_file.h"
#include "update/formatted_text.h"

namespace ombrix::web {

std::string DescribeImage(ImageFile& imageFile, const std::filesystem::path& path) {
  std::array<std::uint8_t, kFirmwareHeaderSize> bytes{};
  std::uint64_t fileSize = 0;
  const ImageRead read = imageFile.Read(path, 0, bytes, &fileSize);
  if (read == ImageRead::OpenFailed) return R"({"read":"unreadable"})";
  const auto size = static_cast<unsigned long long>(fileSize);
  if (read == ImageRead::Short) return detail::FormatText(R"({"read":"short","fileSize":%llu})", size);
  if (fileSize > kLargestImageFile) {
    return detail::FormatText(R"({"read":"too-large","fileSize":%llu,"largest":%llu})", size,
                              static_cast<unsigned long long>(kLargestImageFile));
  }

  FirmwareHeader header;
  // Copied out of the byte array instead of viewed through a cast pointer, which keeps to the
  // alignment and aliasing rules.
  std::memcpy(&header, bytes.data(), bytes.size());
  // Summed in 64 bits so that a very large announced imageSize cannot wrap and pass for a complete
  // file; an imageSize of 65536 needs 28 + 65536 = 65564 bytes.
  const std::uint64_t needed = kFirmwareHeaderSize + std::uint64_t{header.imageSize};
  return detail::FormatText(
      R"({"read":"ok","fileSize":%llu,"neededSize":%llu,"version":"%s","beta":%u,"imageSize":%u,"productId":"%s",)"
      R"("complete":%s})",
      size, static_cast<unsigned long long>(needed), cli::FormatVersion(header.version).c_str(),
      static_cast<unsigned>(header.beta), static_cast<unsigned>(header.imageSize),
      cli::FormatId(header.productId).c_str(), fileSize >= needed ? "true" : "false");
}

}  // namespace ombrix::web
