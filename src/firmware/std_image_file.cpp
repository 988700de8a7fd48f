// Region reads of an image file on standard streams, which keep nobody else out while they read.
#include "firmware/std_image_file.h"

#include <fstream>
#include <limits>

namespace ombrix {

ImageProblem StdImageFile::Read(const std::filesystem::path& path, std::uint64_t offset,
                             std::span<std::uint8_t> buffer, std::uint64_t* fileSize) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) return ImageProblem::NotOpened;

  if (fileSize != nullptr) {
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (!file || end < 0) return ImageProblem::TooShort;
    *fileSize = static_cast<std::uint64_t>(end);
  }

  // An offset the stream cannot even express lies past any file we could have read.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) return ImageProblem::TooShort;
  file.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  if (!file) return ImageProblem::TooShort;
  if (buffer.empty()) return ImageProblem::None;

  file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  // Seeking past the end succeeds on a file stream; the read then delivers fewer bytes.
  return file.gcount() == static_cast<std::streamsize>(buffer.size()) ? ImageProblem::None : ImageProblem::TooShort;
}

}  // namespace ombrix
