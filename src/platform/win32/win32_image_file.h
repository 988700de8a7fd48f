#pragma once
// The image file of the Windows build: every read opens the file exclusively (no sharing), so
// nobody can change or hold it while a region is read, and the read fails while somebody else
// holds it open.
#include "ports/image_file.h"

namespace ombrix {

class Win32ImageFile final : public ImageFile {
 public:
  // CreateFileW(GENERIC_READ, share 0, OPEN_EXISTING); OpenFailed when that fails. With
  // `fileSize`, GetFileSizeEx through the same handle (Short when even that fails). Then the
  // file position set to `offset` and ReadFile until buffer.size() bytes or the end of the
  // file: Ok for all of them, Short for fewer (bytes past the last one read are left as they
  // were). The handle is closed before it returns.
  ImageProblem Read(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 std::uint64_t* fileSize = nullptr) override;
};

}  // namespace ombrix
