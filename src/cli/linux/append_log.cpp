// The station's log on Linux: a file opened for appending, each line in one write, synced.
#include "cli/station/append_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ombrix::cli {

AppendLog::AppendLog(const std::filesystem::path& path)
    : m_file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}

AppendLog::~AppendLog() {
  if (m_file >= 0) ::close(static_cast<int>(m_file));
}

bool AppendLog::IsOpen() const { return m_file >= 0; }

bool AppendLog::Append(std::string_view line) {
  if (m_file < 0) return false;
  const int fd = static_cast<int>(m_file);
  ssize_t written = -1;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // A short write is not completed with a second one: that one could land after another
  // station's line. The line is then reported as not written.
  if (written != static_cast<ssize_t>(line.size())) return false;
  return ::fsync(fd) == 0;
}

}  // namespace ombrix::cli
