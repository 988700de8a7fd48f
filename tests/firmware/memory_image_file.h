#pragma once
// An image file held in memory, for tests that need exact control over what a region read
// finds: the file's bytes, its absence, and how often it was opened.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "ports/image_file.h"

namespace ombrix::testing {

class MemoryImageFile final : public ImageFile {
 public:
  ImageRead Read(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 std::uint64_t* fileSize) override {
    ++opens;
    lastPath = path;
    if (missing) return ImageRead::OpenFailed;
    if (fileSize != nullptr) *fileSize = contents.size();
    const std::uint64_t available = offset < contents.size() ? contents.size() - offset : 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(available, buffer.size()));
    std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(offset < contents.size() ? offset : 0), count,
                buffer.begin());
    return count == buffer.size() ? ImageRead::Ok : ImageRead::Short;
  }

  // A whole file: 28 header bytes (zero) followed by `payload`.
  void SetPayload(const std::vector<std::uint8_t>& payload) {
    contents.assign(28, 0);
    contents.insert(contents.end(), payload.begin(), payload.end());
  }

  std::vector<std::uint8_t> contents;
  bool missing = false;
  int opens = 0;
  std::filesystem::path lastPath;
};

}  // namespace ombrix::testing
