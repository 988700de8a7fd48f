// The station's log on Linux: a file opened for appending, each line in one write, synced, and
// a line the file did not take whole cut back off.
#include "cli/station/append_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// Takes the file's lock for one line, waiting up to kLogTurnWait for another station to end
// its line. False when the turn did not come: the line is then written without it (the
// append alone still keeps lines apart; only a cut back could then not be done safely).
bool TakeTurn(int fd) {
  constexpr std::chrono::milliseconds kPoll{10};
  for (auto waited = std::chrono::milliseconds{0}; waited < kLogTurnWait; waited += kPoll) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

}  // namespace

AppendLog::AppendLog(const std::filesystem::path& path)
    : m_path(path), m_file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644)) {
  if (m_file < 0) m_openError = std::strerror(errno);
}

AppendLog::~AppendLog() {
  if (m_file >= 0) ::close(static_cast<int>(m_file));
}

bool AppendLog::IsOpen() const { return m_file >= 0; }

std::string AppendLog::OpenFailure() const {
  return FormatText(_("cannot open the log %s: %s"), ShownPath(m_path).c_str(), m_openError.c_str());
}

bool AppendLog::Append(std::string_view line) {
  if (m_file < 0) return false;
  const int fd = static_cast<int>(m_file);
  const bool turn = TakeTurn(fd);
  const off_t start = ::lseek(fd, 0, SEEK_END);
  ssize_t written = -1;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  const bool whole = written == static_cast<ssize_t>(line.size());
  // A short write is not completed with a second one: that one could land after another
  // station's line. What was written is taken off again, while this station has its turn
  // and nothing stands behind it.
  if (!whole && written > 0 && turn && start >= 0) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_size == start + written) {
      [[maybe_unused]] const int cut = ::ftruncate(fd, start);
    }
  }
  const bool synced = whole && ::fsync(fd) == 0;
  if (turn) ::flock(fd, LOCK_UN);
  return synced;
}

}  // namespace ombrix::cli
