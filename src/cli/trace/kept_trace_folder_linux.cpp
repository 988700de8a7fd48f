// The kept traces' folder on Linux. The folder is held open and every file is reached through
// it (openat, unlinkat), so that no name is looked up again along a path that may have changed
// since the folder was checked. A trace being written holds an exclusive flock(); pruning
// removes only a file whose lock it gets.
#include "cli/trace/kept_trace_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"
#include "firmware/utf8_text.h"

namespace ombrix::cli {

struct KeptFile::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

struct KeptFolder::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) close(fd);
  }
};

namespace {

// How long a new trace waits for the lock that a pruning run holds for a moment.
constexpr int kLockTries = 200;
constexpr std::chrono::milliseconds kLockPause{1};

std::string SystemWords(int error) { return std::strerror(error); }

// Every missing folder on the way to `path`, made private to the user.
int MakeFolders(const std::filesystem::path& path) {
  std::filesystem::path reached;
  for (const std::filesystem::path& part : path) {
    reached /= part;
    if (mkdir(reached.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// Whether the lock of `fd` is ours; a pruning run holds it only while it removes the file.
bool Lock(int fd) {
  for (int tries = 0; tries < kLockTries; ++tries) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    std::this_thread::sleep_for(kLockPause);
  }
  return false;
}

}  // namespace

KeptFile::KeptFile(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
KeptFile::~KeptFile() = default;

bool KeptFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(m_handle->fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

KeptFolder::KeptFolder(std::filesystem::path path, std::unique_ptr<Handle> handle)
    : m_path(std::move(path)), m_handle(std::move(handle)) {}
KeptFolder::~KeptFolder() = default;

std::unique_ptr<KeptFile> KeptFolder::Create(const std::string& name, std::string& why) {
  auto handle = std::make_unique<KeptFile::Handle>();
  handle->fd = openat(m_handle->fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle->fd < 0) {
    why = SystemWords(errno);
    return nullptr;
  }
  struct stat status {};
  // A pruning run that took the name's lock first has removed the file: it is nobody's now.
  if (!Lock(handle->fd) || fstat(handle->fd, &status) != 0 || status.st_nlink == 0) {
    why = SystemWords(EBUSY);
    return nullptr;
  }
  return std::make_unique<KeptFile>(std::move(handle));
}

std::vector<KeptEntry> KeptFolder::List() {
  std::vector<KeptEntry> entries;
  const int listing = openat(m_handle->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return entries;
  DIR* folder = fdopendir(listing);
  if (folder == nullptr) {
    close(listing);
    return entries;
  }
  while (const dirent* entry = readdir(folder)) {
    struct stat status {};
    if (fstatat(m_handle->fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
    entries.push_back({entry->d_name, static_cast<std::uint64_t>(status.st_size)});
  }
  closedir(folder);
  return entries;
}

bool KeptFolder::Remove(const std::string& name) {
  const int fd = openat(m_handle->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat status {};
  bool removed = false;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
    removed = unlinkat(m_handle->fd, name.c_str(), 0) == 0;
  close(fd);
  return removed;
}

KeptFolderOpening OpenKeptFolderAt(const std::filesystem::path& path) {
  KeptFolderOpening opening;
  opening.path = path;
  const std::string shown = ShownPath(path);
  if (const std::string bytes = path.string(); ValidUtf8(bytes) != bytes) {
    // Its name could not be shown as it is, so no one could be told where the trace is.
    opening.why = FormatText(_("the folder's name %s is not UTF-8"), shown.c_str());
    return opening;
  }
  if (const int error = MakeFolders(path)) {
    opening.why = FormatText(_("%s cannot be created: %s"), shown.c_str(), SystemWords(error).c_str());
    return opening;
  }
  auto handle = std::make_unique<KeptFolder::Handle>();
  handle->fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (handle->fd < 0) {
    const int error = errno;
    struct stat link {};
    // O_NOFOLLOW with O_DIRECTORY tells a link as ENOTDIR.
    const bool linked = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    opening.why = linked ? FormatText(_("%s is a symbolic link"), shown.c_str())
                                 : FormatText(_("%s cannot be opened: %s"), shown.c_str(), SystemWords(error).c_str());
    return opening;
  }
  struct stat status {};
  if (fstat(handle->fd, &status) != 0 || status.st_uid != geteuid()) {
    opening.why = FormatText(_("%s belongs to another user"), shown.c_str());
    return opening;
  }
  opening.folder = std::make_unique<KeptFolder>(path, std::move(handle));
  return opening;
}

KeptFolderOpening OpenKeptFolder() {
  // The base folder as the XDG base directory rules have it: a relative XDG_CACHE_HOME is ignored.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return OpenKeptFolderAt(std::filesystem::path(cache) / "ombrix-update");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return OpenKeptFolderAt(std::filesystem::path(home) / ".cache" / "ombrix-update");
  KeptFolderOpening opening;
  opening.why = _("neither XDG_CACHE_HOME nor HOME names a folder");
  return opening;
}

std::uint64_t ProcessNumber() { return static_cast<std::uint64_t>(getpid()); }

}  // namespace ombrix::cli
