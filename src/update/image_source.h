#pragma once
// The one read of an image per update, the same for every front end (the dialog, ombrix-update
// on one controller or many, the page): the header and the payload it announces are read once
// when the update starts, and everything after (the pre-flight check, a manifest's SHA-256,
// every comparison, every piece, the verification) is served from those bytes.
#include <filesystem>
#include <optional>
#include <utility>

#include "firmware/image_bytes.h"
#include "ports/image_file.h"
#include "update/image_description.h"

namespace ombrix {

struct ImageLoad {
  // The header and the file's length as read. description.read is OpenFailed when the file
  // could not be opened; description.Problem() tells an image that is refused.
  ImageDescription description;
  // The file opened and its header promised a usable image, but the image could not be read
  // in full: a read error, or the file changed while it was read.
  bool unreadable = false;
  // The image, when it was read: its header is description.header.
  ImageBytes image;

  bool Loaded() const { return !image.Empty(); }
};

class ImageSource {
 public:
  // `file` must outlive the source. One thread at a time.
  explicit ImageSource(ImageFile& file) : m_file(file) {}

  // The image at `path`: the one held for it (Hold), or else read now, bounded: its header and
  // length through one open, then (unless it is refused by ImageDescription::Problem, at most
  // kLargestImageFile bytes) the header and the imageSize bytes behind it through a second
  // one, whose header must be the first one's. Nothing behind the payload is read.
  ImageLoad Load(const std::filesystem::path& path);

  // From now on Load(path) gives `image` without reading the file: an image a front end has
  // read and checked already (a manifest's, against its SHA-256).
  void Hold(const std::filesystem::path& path, ImageBytes image) { m_held.emplace(path, std::move(image)); }

 private:
  ImageFile& m_file;
  std::optional<std::pair<std::filesystem::path, ImageBytes>> m_held;
};

}  // namespace ombrix
