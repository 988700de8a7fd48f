#pragma once
// Image files in memory, with the failures a real file shows during an update: it goes away
// (deleted, or held open by another program) or is cut short after it was chosen.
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
  void Store(const std::filesystem::path& path, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    m_files[path] = std::move(bytes);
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
    return m_reads;
  }

  ImageRead Read(const std::filesystem::path& path, std::uint64_t offset, std::span<std::uint8_t> buffer,
                 std::uint64_t* fileSize) override {
    std::lock_guard lock(m_mutex);
    ++m_reads;
    const bool changed = m_readsLeft == 0;
    if (m_readsLeft > 0) --m_readsLeft;
    const auto file = m_files.find(path);
    if (file == m_files.end() || (changed && !m_truncateTo)) return ImageRead::OpenFailed;
    std::size_t size = file->second.size();
    if (changed) size = std::min(size, *m_truncateTo);
    if (fileSize != nullptr) *fileSize = size;
    if (m_failReads || offset > size) return ImageRead::Short;
    const std::size_t available = std::min<std::size_t>(buffer.size(), size - offset);
    if (available > 0) std::memcpy(buffer.data(), file->second.data() + offset, available);
    return available == buffer.size() ? ImageRead::Ok : ImageRead::Short;
  }

 private:
  mutable std::mutex m_mutex;
  std::map<std::filesystem::path, std::vector<std::uint8_t>> m_files;
  int m_reads = 0;
  int m_readsLeft = -1;  // -1: the file stays as stored
  std::optional<std::size_t> m_truncateTo;
  bool m_failReads = false;
};

}  // namespace ombrix::testing
