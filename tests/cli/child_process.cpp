/*
 * Spawns a program with an environment built for it, feeds its stdin and gathers stdout and stderr
 * while it runs. The constructor sets up the descriptors, spawns, writes the input and last starts
 * the reader thread, which appends to two buffers shared under a mutex. Waiting reaps the child
 * first, then joins the reader, so the result holds the output up to the end of both streams. The
 * stored status marks the child as reaped, after which its pid is no longer used.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

extern char** environ;

namespace ombrix::testing {
namespace {

// The cache folder of every child whose test names none: the programs keep traces of their runs
// there by themselves, and no test may write into the cache of whoever runs it. One for the
// test program, removed when it ends.
class ChildCache {
 public:
  // mkdtemp replaces the X's in place, so pattern then holds the folder's real name. If it fails,
  // m_path stays empty and the destructor removes nothing.
  ChildCache() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/ombrix-cache.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ChildCache() {
    std::error_code error;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, error);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

const std::string& ChildCacheFolder() {
  // Created at the first child that needs it, and destroyed at the normal exit of the test
  // program.
  static const ChildCache cache;
  return cache.Path();
}

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  if (!extra.count("XDG_CACHE_HOME")) env.push_back("XDG_CACHE_HOME=" + ChildCacheFolder());
  // A name in extra is skipped here and added once below, so it never appears twice. With
  // LC_ALL=zh_CN.UTF-8 in extra, the inherited LC_ALL and LANG are both dropped and only the new
  // LC_ALL is set.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "LC_ALL" || name == "LC_MESSAGES" || name == "LANG" || name == "LANGUAGE" || name == "XDG_CACHE_HOME" ||
        name == "OMBRIX_KEEP_TRACE" || extra.count(name))
      continue;
    env.push_back(text);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn; the final null ends the list, as exec expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// write may take only part: if 4 of 10 bytes go, the next call starts at byte 4 with 6 left. An
// interrupted call is repeated, any other error ends the writing.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (errno != EINTR) return;
  }
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
  std::vector<std::string> args = options.args;
  std::vector<std::string> env = ChildEnvironment(options.env);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  int inPipe[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  // Close-on-exec keeps the parent's ends out of the child, which would never see its stdin end if
  // it held the write end itself.
  if (pipe2(errPipe, O_CLOEXEC) != 0) return;
  if (options.terminal) {
    termios settings{};
    cfmakeraw(&settings);
    // Line input with echo off, as a shell leaves it for a program; output kept as written.
    settings.c_lflag |= ICANON;
    if (options.echo) settings.c_lflag |= ECHO | ISIG;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = options.columns;
    if (openpty(&master, &slave, nullptr, &settings, options.columns > 0 ? &size : nullptr) != 0) return;
    // openpty takes no close-on-exec flag, so it is set on both sides afterwards.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  } else if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) {
    return;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies dup2 makes do not carry close-on-exec, so these three stay open in the program.
  posix_spawn_file_actions_adddup2(&actions, options.terminal ? slave : inPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, options.terminal ? slave : outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);

  // The parent's copies of the child's ends must go, or the reader would never see the streams
  // end.
  close(errPipe[1]);
  m_errFd = errPipe[0];
  if (options.terminal) {
    close(slave);
    m_terminal = true;
    m_outFd = master;
    m_inFd = master;
  } else {
    close(outPipe[1]);
    close(inPipe[0]);
    m_outFd = outPipe[0];
    m_inFd = inPipe[1];
  }
  // The descriptors are already in the members, so the destructor closes them after a failed spawn
  // too.
  if (spawned != 0) return;
  m_pid = pid;
  WriteAll(m_inFd, options.input);
  if (!options.terminal) {
    // Closing the pipe gives the child end of input; a terminal stays open for Type.
    close(m_inFd);
    m_inFd = -1;
  }
  m_reader = std::thread([this] { Collect(); });
}

ChildProcess::~ChildProcess() {
  // A zero bound kills a child that still runs at once. The reader is joined before its
  // descriptors are closed.
  if (m_pid > 0 && !m_status) Wait(std::chrono::milliseconds(0));
  if (m_reader.joinable()) m_reader.join();
  for (int fd : {m_outFd, m_errFd}) if (fd >= 0) close(fd);
  // With a terminal both members are the same master, which must be closed only once.
  if (m_inFd >= 0 && m_inFd != m_outFd) close(m_inFd);
}

void ChildProcess::Collect() {
  // Until both streams end: a pipe at EOF, a terminal with EIO once the child has gone.
  pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, 100) < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      // Tested against 0 rather than POLLIN, because a hang-up can be reported alone and the read
      // must then find the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard lock(m_mutex);
        (i == 0 ? m_out : m_err).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll ignores negative descriptors, so the ended stream drops out while the other goes
        // on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::string ChildProcess::OutSoFar() const {
  std::lock_guard lock(m_mutex);
  return m_out;
}

std::string ChildProcess::ErrSoFar() const {
  std::lock_guard lock(m_mutex);
  return m_err;
}

bool ChildProcess::Ended() {
  if (m_status) return true;
  int status = 0;
  // Does not block: waitpid gives 0 while the child runs. Once reaped, the status is kept, since
  // it can be fetched only once.
  if (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
  return m_status.has_value();
}

void ChildProcess::Signal(int signalNumber) {
  // An ended child is reaped and skipped here, as the system may give its pid to another process.
  if (m_pid > 0 && !Ended()) kill(m_pid, signalNumber);
}

void ChildProcess::Type(const std::string& keys) {
  if (m_terminal) WriteAll(m_inFd, keys);
}

std::optional<termios> ChildProcess::TerminalSettings() const {
  // The master side reads the settings of the terminal the child has (Linux's pty pair keeps
  // them while the master is open).
  termios settings{};
  if (!m_terminal || tcgetattr(m_outFd, &settings) != 0) return std::nullopt;
  return settings;
}

ChildResult ChildProcess::Wait(std::chrono::milliseconds bound) {
  ChildResult result;
  if (m_pid <= 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!Ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!Ended()) {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_status = status;
  }
  // Output may still sit in the pipes when the child has ended; the join lets the reader drain it.
  if (m_reader.joinable()) m_reader.join();
  std::lock_guard lock(m_mutex);
  // exit(3) gives 3; a child killed at the bound has no exit code and gives -1.
  result.exitCode = WIFEXITED(*m_status) ? WEXITSTATUS(*m_status) : -1;
  result.out = m_out;
  result.err = m_err;
  // A sanitized build reports its findings on stderr; a test that checks only the exit code
  // and a text must not pass over them.
  for (const char* report : {"Sanitizer", "runtime error:"})
    if (result.err.find(report) != std::string::npos) ADD_FAILURE() << "the program's sanitizer spoke:\n" << result.err;
  return result;
}

ChildResult RunChild(const ChildOptions& options, std::chrono::milliseconds bound) {
  ChildProcess child(options);
  return child.Wait(bound);
}

}  // namespace ombrix::testing
