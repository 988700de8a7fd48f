// The Windows image file: exclusive open, positioned reads, short reads, the file size.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_image_file.h"

namespace ombrix {
namespace {

// Checks reads of an image file against a real file on disk. Each test gets a fresh 100-byte file
// in which every byte equals its own offset, so the expected content of a read follows from its
// offset alone. One test covers ranges inside, across and past the end; the other covers paths
// that cannot be opened and the release of the file after a read. The process id in the folder
// name keeps parallel runs apart.
class Win32ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name outside ASCII, as users' folders often are.
    m_dir = std::filesystem::temp_directory_path() /
            std::filesystem::path(u8"ombrix-固件-" + std::u8string(reinterpret_cast<const char8_t*>(
                                                         std::to_string(::GetCurrentProcessId()).c_str())));
    std::filesystem::create_directories(m_dir);
    m_path = m_dir / u8"镜像.dat";
    std::ofstream out(m_path, std::ios::binary);
    for (int i = 0; i < 100; ++i) out.put(static_cast<char>(i));
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(m_dir, ignored);
  }

  Win32ImageFile m_file;
  std::filesystem::path m_dir;
  std::filesystem::path m_path;
};

TEST_F(Win32ImageFileTest, ReadsFromTheOffsetAndReportsShortReads) {
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    ImageProblem result;
    std::size_t bytesRead;
  };
  // From offset 90, 10 bytes end exactly at the end of the file, while 11 deliver bytes 90 to 99
  // and report TooShort. The largest offset plus 1 wraps to 0 in 64 bits, so a range check that
  // simply adds the two would let it pass.
  const Case cases[] = {
      {0, 28, ImageProblem::None, 28},     {28, 46, ImageProblem::None, 46},       {90, 10, ImageProblem::None, 10},
      {90, 11, ImageProblem::TooShort, 10}, {100, 1, ImageProblem::TooShort, 0},     {5000, 4, ImageProblem::TooShort, 0},
      {50, 0, ImageProblem::None, 0},      {~std::uint64_t{0}, 1, ImageProblem::TooShort, 0},
  };
  for (const Case& c : cases) {
    // The extra byte lies outside the span and shows a write beyond it; 0xEE is 238, a value the
    // file never holds.
    std::vector<std::uint8_t> buffer(c.size + 1, 0xEE);
    std::uint64_t size = 0;
    EXPECT_EQ(m_file.Read(m_path, c.offset, std::span(buffer).first(c.size), &size), c.result) << c.offset;
    // The full file size is expected even when the read comes up short.
    EXPECT_EQ(size, 100u);
    for (std::size_t i = 0; i < c.bytesRead; ++i) ASSERT_EQ(buffer[i], c.offset + i) << c.offset;
    for (std::size_t i = c.bytesRead; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << c.offset;
  }
}

TEST_F(Win32ImageFileTest, OpenFailsForAMissingFileOrOneHeldOpenBySomebodyElse) {
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(m_file.Read(m_dir / "missing.dat", 0, buffer), ImageProblem::NotOpened);
  EXPECT_EQ(m_file.Read(m_dir, 0, buffer), ImageProblem::NotOpened);
  {
    // Another program reading the image with sharing allowed still keeps us out.
    const UniqueHandle other(::CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(other.Valid());
    EXPECT_EQ(m_file.Read(m_path, 0, buffer), ImageProblem::NotOpened);
  }
  // The other handle closed with its scope, so the same read now succeeds: only that handle had
  // caused the refusal.
  EXPECT_EQ(m_file.Read(m_path, 0, buffer), ImageProblem::None);
  // Our read is closed again: the file can be deleted at once.
  EXPECT_TRUE(::DeleteFileW(m_path.c_str()));
}

}  // namespace
}  // namespace ombrix
