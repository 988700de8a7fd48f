#pragma once
// The portable ImageFile on standard streams. Standard streams have no sharing modes, so this
// one does not keep others out while it reads; the Windows build uses its own with no sharing.
#include "ports/image_file.h"

namespace ombrix {

class StdImageFile final : public ImageFile {
 public:
  ImageProblem Read(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 std::uint64_t* fileSize) override;
};

}  // namespace ombrix
