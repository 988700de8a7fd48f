/*
 * Reads an image's header and file size in one call, and words the reason when a file cannot be
 * opened.
 */
#include "cli/image_summary.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace ombrix::cli {

ImageSummary ReadImageSummary(ImageFile& imageFile, const std::filesystem::path& path) {
  ImageSummary summary;
  std::array<std::uint8_t, kFirmwareHeaderSize> bytes{};
  summary.read = imageFile.Read(path, 0, bytes, &summary.fileSize);
  // Without a full header the summary keeps its default one, and `read` tells why.
  if (summary.read == ImageRead::Ok) std::memcpy(&summary.header, bytes.data(), bytes.size());
  return summary;
}

std::string DescribeOpenFailure(const std::filesystem::path& path) {
  std::string reason = "it cannot be read";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) reason = std::strerror(errno);
  else close(fd);
  std::error_code error;
  // Checked last because a read-only open of a folder succeeds and leaves no errno to explain it.
  if (std::filesystem::is_directory(path, error)) reason = "it is a folder";
  return "cannot open " + path.string() + ": " + reason;
}

}  // namespace ombrix::cli
