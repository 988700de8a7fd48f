// The one read of an update's image: the header, then exactly the payload it announces.
#include "update/image_source.h"

#include <cstring>
#include <vector>

namespace ombrix {

ImageLoad ImageSource::Load(const std::filesystem::path& path) {
  ImageLoad load;
  if (m_held && m_held->first == path) {
    load.image = m_held->second;
    load.description = ImageDescription{
        .read = ImageProblem::None, .header = load.image.Header(), .fileSize = load.image.File().size()};
    return load;
  }
  load.description = DescribeImage(m_file, path);
  if (load.description.Problem() != ImageProblem::None) return load;

  std::vector<std::uint8_t> file(static_cast<std::size_t>(load.description.NeededSize()));
  const bool read = m_file.Read(path, 0, file) == ImageProblem::None;
  // A file replaced or rewritten between the two opens could announce another payload than the
  // one just read: only bytes that agree with the header judged are taken.
  const bool same = read && std::memcmp(file.data(), &load.description.header, kFirmwareHeaderSize) == 0;
  std::optional<ImageBytes> image = same ? ImageBytes::FromFile(std::move(file)) : std::nullopt;
  if (!image) {
    load.unreadable = true;
    return load;
  }
  load.image = std::move(*image);
  return load;
}

}  // namespace ombrix
