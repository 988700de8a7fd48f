#pragma once
// The image file port: one open, seek, read and close per call, as every region read needs.
#include <cstdint>
#include <filesystem>
#include <span>

namespace ombrix {

enum class ImageRead {
  Ok,          // exactly buffer.size() bytes were read
  OpenFailed,  // missing, access denied, or held open by somebody else
  Short,       // opened, but fewer bytes than asked for could be read (end of file or I/O error)
};

class ImageFile {
 public:
  virtual ~ImageFile() = default;
  // Opens `path` (existing file, read access, no sharing where the platform has sharing modes),
  // reads buffer.size() bytes from `offset`, closes it. When `fileSize` is given it receives the
  // file's length, taken through the same open.
  virtual ImageRead Read(const std::filesystem::path& path, std::uint64_t offset,
                         std::span<std::uint8_t> buffer, std::uint64_t* fileSize = nullptr) = 0;
};

}  // namespace ombrix
