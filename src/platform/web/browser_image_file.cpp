// Region reads of a file the user chose in the page, through the page's JavaScript half.
#include "platform/web/browser_image_file.h"

#include <emscripten.h>

namespace ombrix::web {
namespace {

// HEAPF64 counts in 8-byte elements, hence size >> 3, while HEAPU8 takes the byte address as it
// is.
EM_ASYNC_JS(int, ombrix_image_read,
            (const char* name, double offset, unsigned char* buffer, int length, double* size), {
  const result = await Module.ombrixPage.images.read(UTF8ToString(name), offset, length);
  if (result.size !== undefined) HEAPF64[size >> 3] = result.size;
  if (result.bytes) HEAPU8.set(result.bytes, buffer);
  return result.status;
});

}  // namespace

ImageProblem BrowserImageFile::Read(const std::filesystem::path& path, std::uint64_t offset,
                                 std::span<std::uint8_t> buffer, std::uint64_t* fileSize) {
  double size = 0;
  const int status = ombrix_image_read(path.c_str(), static_cast<double>(offset), buffer.data(),
                                       static_cast<int>(buffer.size()), &size);
  // Anything but the two answers of a file that opened counts as one that did not.
  for (const ImageProblem opened : {ImageProblem::None, ImageProblem::TooShort}) {
    if (status != static_cast<int>(opened)) continue;
    if (fileSize != nullptr) *fileSize = static_cast<std::uint64_t>(size);
    return opened;
  }
  return ImageProblem::NotOpened;
}

}  // namespace ombrix::web
