#pragma once
// Image files in memory, for tests that need exact control over what a read finds: the bytes
// of each path, the failures a real file shows during an update (it goes away, or is cut short
// after it was chosen), and how often it was opened.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ports/image_file.h"

namespace ombrix::testing {

class MemoryImageFile final : public ImageFile {
 public:
  // `bytes` as the whole file at `path`.
  void Store(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_files[path] = std::move(bytes);
  }
  // A whole file of 28 header bytes (zero) followed by `payload`, found under every path that
  // has no file of its own. Its bytes are `contents`.
  void SetPayload(const std::vector<std::uint8_t>& payload) {
    std::lock_guard lock(m_mutex);
    contents.assign(28, 0);
    contents.insert(contents.end(), payload.begin(), payload.end());
    m_anyPath = true;
  }
  // Every read after the first `reads` (counted from now) finds the file gone.
  void GoneAfter(int reads) {
    std::lock_guard lock(m_mutex);
    m_readsLeft = reads;
  }
  // Every read after the first `reads` (counted from now) finds the file cut to `size` bytes.
  void TruncatedAfter(int reads, std::size_t size) {
    std::lock_guard lock(m_mutex);
    m_readsLeft = reads;
    m_truncateTo = size;
  }
  // The file opens but every read of it fails (a disk error).
  void FailReads(bool fail) {
    std::lock_guard lock(m_mutex);
    m_failReads = fail;
  }
  int Reads() const {
    std::lock_guard lock(m_mutex);
    return opens;
  }

  ImageProblem Read(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 std::uint64_t* fileSize) override {
    std::lock_guard lock(m_mutex);
    ++opens;
    lastPath = path;
    const bool changed = m_readsLeft == 0;
    if (m_readsLeft > 0) --m_readsLeft;
    const auto stored = m_files.find(path);
    const std::vector<std::uint8_t>* file = stored != m_files.end() ? &stored->second : m_anyPath ? &contents : nullptr;
    if (missing || file == nullptr || (changed && !m_truncateTo)) return ImageProblem::NotOpened;
    std::size_t size = file->size();
    if (changed) size = std::min(size, *m_truncateTo);
    if (fileSize != nullptr) *fileSize = size;
    if (m_failReads || offset > size) return ImageProblem::TooShort;
    const std::size_t available = std::min<std::size_t>(buffer.size(), size - static_cast<std::size_t>(offset));
    if (available > 0) std::memcpy(buffer.data(), file->data() + offset, available);
    return available == buffer.size() ? ImageProblem::None : ImageProblem::TooShort;
  }

  // Tests on one thread may reach these directly.
  std::vector<std::uint8_t> contents;  // the file of SetPayload
  bool missing = false;                // every open fails
  int opens = 0;                       // opens so far
  std::filesystem::path lastPath;      // the path of the last open

 private:
  mutable std::mutex m_mutex;
  std::map<std::filesystem::path, std::vector<std::uint8_t>> m_files;
  bool m_anyPath = false;
  int m_readsLeft = -1;  // -1: the file stays as stored
  std::optional<std::size_t> m_truncateTo;
  bool m_failReads = false;
};

}  // namespace ombrix::testing
