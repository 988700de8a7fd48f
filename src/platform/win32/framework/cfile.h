#pragma once
// CFile: one open file, closed when the object goes (or by Close). Read errors are results,
// never exceptions: Read reports how many bytes arrived and whether the read failed.
#include <windows.h>

#include <cstdint>

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    shareExclusive = 0x0010,  // nobody else may open the file while it is open here
    shareDenyWrite = 0x0020,
    shareDenyNone = 0x0040,
  };
  enum SeekPosition : UINT { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  ~CFile() { Close(); }

  // Opens an existing file for reading with the sharing the flags ask for (shareExclusive when
  // none is given). False when it does not exist, access is denied, or another program holds it
  // in a way that conflicts. A file already open here is closed first.
  BOOL Open(const wchar_t* path, UINT flags);

  // Reads up to `count` bytes at the current position into `buffer`; returns how many arrived
  // (fewer at the end of the file). `failed` (optional) is set when the read itself failed.
  UINT Read(void* buffer, UINT count, bool* failed = nullptr);

  // Moves the position; returns the new position, or UINT64_MAX when the move failed.
  std::uint64_t Seek(std::int64_t offset, UINT from);

  // The file's length; UINT64_MAX when it cannot be had.
  std::uint64_t GetLength() const;

  void Close();
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
