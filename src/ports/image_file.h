#pragma once
// The image file port: one open, seek, read and close per call, as every region read needs.
#include <cstdint>
#include <filesystem>
#include <span>

#include "firmware/image_problem.h"

namespace ombrix {

class ImageFile {
 public:
  virtual ~ImageFile() = default;
  // Opens `path` (existing file, read access, no sharing where the platform has sharing modes),
  // reads buffer.size() bytes from `offset`, closes it. When `fileSize` is given it receives the
  // file's length, taken through the same open. Returns None when exactly buffer.size()
  // bytes were read, NotOpened when the file could not be opened (missing, access denied, held
  // open by somebody else), TooShort when fewer bytes could be read (end of file or I/O error).
  virtual ImageProblem Read(const std::filesystem::path& path, std::uint64_t offset,
                         std::span<std::uint8_t> buffer, std::uint64_t* fileSize = nullptr) = 0;
};

}  // namespace ombrix
