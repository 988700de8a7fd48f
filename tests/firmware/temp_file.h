/*
 * Creates a uniquely named file from the given bytes on construction and deletes it on
 * destruction; in between, Write replaces the contents under the same path.
 */
#pragma once
// A file in the temporary folder, removed again when the test ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ombrix::testing {

class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes) : m_path(UniquePath()) { Write(bytes); }
  // A copy would share the path, and the first of the two to go would remove the other's file.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    // Given an error code, remove reports failure there instead of throwing, which would end the
    // program from a destructor.
    std::error_code ignored;
    std::filesystem::remove(m_path, ignored);
  }

  void Write(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  static std::filesystem::path UniquePath() {
    // Keeps names apart when one process makes several files within the same clock tick.
    static std::atomic<int> counter{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string("ombrix-") + (test ? test->name() : "test") + "-" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
                             std::to_string(counter++) + ".dat";
    return std::filesystem::temp_directory_path() / name;
  }

  std::filesystem::path m_path;
};

}  // namespace ombrix::testing
