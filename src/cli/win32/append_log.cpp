// The station's log on Windows: a file opened for appending only, each line in one write, flushed.
#include "cli/station/append_log.h"

#include <windows.h>

namespace ombrix::cli {
namespace {

HANDLE AsHandle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

// FILE_APPEND_DATA without FILE_WRITE_DATA: the system writes every piece at the end of the
// file, whoever else appends to it.
AppendLog::AppendLog(const std::filesystem::path& path)
    : m_file(reinterpret_cast<std::intptr_t>(::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                           FILE_ATTRIBUTE_NORMAL, nullptr))) {
  if (AsHandle(m_file) == INVALID_HANDLE_VALUE) m_file = -1;
}

AppendLog::~AppendLog() {
  if (m_file != -1) ::CloseHandle(AsHandle(m_file));
}

bool AppendLog::IsOpen() const { return m_file != -1; }

bool AppendLog::Append(std::string_view line) {
  if (m_file == -1) return false;
  DWORD written = 0;
  if (!::WriteFile(AsHandle(m_file), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size())
    return false;
  return ::FlushFileBuffers(AsHandle(m_file)) != 0;
}

}  // namespace ombrix::cli
