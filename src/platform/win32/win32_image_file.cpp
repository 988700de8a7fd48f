// Region reads of an image file on Windows, each opening the file with no sharing.
#include "platform/win32/win32_image_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/win32/unique_handle.h"

namespace ombrix {
namespace {

// One ReadFile asks for at most this much; a region read is never near it, but the loop does
// not depend on that.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

}  // namespace

ImageProblem Win32ImageFile::Read(const std::filesystem::path& path, std::uint64_t offset,
                               std::span<std::uint8_t> buffer, std::uint64_t* fileSize) {
  const UniqueHandle file(
      ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return ImageProblem::NotOpened;

  if (fileSize != nullptr) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return ImageProblem::TooShort;
    *fileSize = static_cast<std::uint64_t>(size.QuadPart);
  }

  if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return ImageProblem::TooShort;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) return ImageProblem::TooShort;

  std::size_t done = 0;
  while (done < buffer.size()) {
    const DWORD want = static_cast<DWORD>(std::min(buffer.size() - done, kLargestRead));
    DWORD got = 0;
    if (!::ReadFile(file.Get(), buffer.data() + done, want, &got, nullptr)) return ImageProblem::TooShort;
    if (got == 0) return ImageProblem::TooShort;  // end of the file
    done += got;
  }
  return ImageProblem::None;
}

}  // namespace ombrix
