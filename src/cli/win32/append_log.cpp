// The station's log on Windows: each line written at the end in one write and flushed, and a
// line the file did not take whole cut back off.
#include "cli/station/append_log.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

HANDLE AsHandle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// The reasons a person can act on in the C library's words, as on Linux.
std::string OpenErrorText(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return std::strerror(EACCES);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return std::strerror(ENOENT);
    default: return FormatText(_("Windows error %lu"), static_cast<unsigned long>(code));
  }
}

// The stations' turn: a lock on one byte no line reaches, held for one line.
OVERLAPPED TurnByte() {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFE;
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}

bool TakeTurn(HANDLE file) {
  constexpr DWORD kPollMs = 10;
  for (DWORD waited = 0; waited < static_cast<DWORD>(kLogTurnWait.count()); waited += kPollMs) {
    OVERLAPPED at = TurnByte();
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    if (::GetLastError() != ERROR_LOCK_VIOLATION && ::GetLastError() != ERROR_IO_PENDING) return false;
    ::Sleep(kPollMs);
  }
  return false;
}

}  // namespace

// Every write goes to the end of the file (the offset 0xFFFFFFFF:0xFFFFFFFF), whoever else
// appends to it; the write access is there so that a half line can be cut off again.
AppendLog::AppendLog(const std::filesystem::path& path)
    : m_path(path),
      m_file(reinterpret_cast<std::intptr_t>(::CreateFileW(path.c_str(), GENERIC_READ | FILE_WRITE_DATA | FILE_APPEND_DATA,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                           FILE_ATTRIBUTE_NORMAL, nullptr))) {
  if (AsHandle(m_file) == INVALID_HANDLE_VALUE) {
    m_openError = OpenErrorText(::GetLastError());
    m_file = -1;
  }
}

AppendLog::~AppendLog() {
  if (m_file != -1) ::CloseHandle(AsHandle(m_file));
}

bool AppendLog::IsOpen() const { return m_file != -1; }

std::string AppendLog::OpenFailure() const {
  return FormatText(_("cannot open the log %s: %s"), ShownPath(m_path).c_str(), m_openError.c_str());
}

bool AppendLog::Append(std::string_view line) {
  if (m_file == -1) return false;
  const HANDLE file = AsHandle(m_file);
  const bool turn = TakeTurn(file);
  LARGE_INTEGER start{};
  const bool startKnown = ::GetFileSizeEx(file, &start) != 0;
  OVERLAPPED atEnd{};
  atEnd.Offset = 0xFFFFFFFF;
  atEnd.OffsetHigh = 0xFFFFFFFF;
  DWORD written = 0;
  const bool whole = ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, &atEnd) &&
                     written == line.size();
  if (!whole && turn && startKnown) {
    LARGE_INTEGER now{};
    if (::GetFileSizeEx(file, &now) && now.QuadPart > start.QuadPart &&
        now.QuadPart <= start.QuadPart + static_cast<LONGLONG>(line.size())) {
      FILE_END_OF_FILE_INFO end{};
      end.EndOfFile = start;
      ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
    }
  }
  const bool flushed = whole && ::FlushFileBuffers(file) != 0;
  if (turn) {
    OVERLAPPED at = TurnByte();
    ::UnlockFileEx(file, 0, 1, 0, &at);
  }
  return flushed;
}

}  // namespace ombrix::cli
