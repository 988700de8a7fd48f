// CFile: a file opened, read, sought and closed, with read errors returned as results.
#include "platform/win32/framework/cfile.h"

BOOL CFile::Open(const wchar_t* path, UINT flags) {
  Close();
  DWORD share = 0;
  // shareDenyNone wins when both flags are given; with neither, `share` stays 0, which is
  // exclusive use.
  if (flags & shareDenyNone) {
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (flags & shareDenyWrite) {
    share = FILE_SHARE_READ;
  }
  m_hFile = ::CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return IsOpen();
}

UINT CFile::Read(void* buffer, UINT count, bool* failed) {
  if (failed) *failed = false;
  DWORD done = 0;
  if (!IsOpen() || !::ReadFile(m_hFile, buffer, count, &done, nullptr)) {
    if (failed) *failed = true;
    return 0;
  }
  // A return of 0 with `failed` false means the end of the file.
  return done;
}

std::uint64_t CFile::Seek(std::int64_t offset, UINT from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!IsOpen() || !::SetFilePointerEx(m_hFile, distance, &position, from)) return UINT64_MAX;
  return static_cast<std::uint64_t>(position.QuadPart);
}

std::uint64_t CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!IsOpen() || !::GetFileSizeEx(m_hFile, &size)) return UINT64_MAX;
  return static_cast<std::uint64_t>(size.QuadPart);
}

void CFile::Close() {
  if (IsOpen()) ::CloseHandle(m_hFile);
  // Resetting the handle lets Close run again, as the destructor does.
  m_hFile = INVALID_HANDLE_VALUE;
}
