// Preloaded in front of umockdev's preload in every test that runs under it: lets one thread
// at a time into the few of its wrappers that work on state of their own without its lock.
//
// - fstatfs, fstatfs64: libudev asks it of every sysfs folder it opens, to refuse what is not
//   sysfs. The preload answers by formatting "/proc/self/fd/N" into a static buffer and
//   reading the link into another one. Two threads listing devices at once (the workers of
//   `flash --all` looking for their controllers after the restart) can read each other's
//   fd, or a path cut from both; a folder then looks like something else than sysfs, and a
//   controller that is there is left out of the listing.
// - open, open64, close: on a fake /dev node the preload records the descriptor in a table
//   of the emulated ones; two threads adding to it at once can take the same entry, and a
//   node then loses its emulated ioctls.
// The kernel has no such state: for the program under test the calls stay what they are on a
// real system, only never two at once. Each call ends by itself (no wait on another thread
// while the lock is held), so the lock adds no wait without bound.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdarg>
#include <mutex>

namespace {

std::mutex& PreloadLock() {
  static std::mutex lock;
  return lock;
}

// The same function further down the preload chain: umockdev's, or libc's.
template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

template <typename Function, typename... Args>
int Serialised(Function next, Args... args) {
  if (next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  const std::lock_guard hold(PreloadLock());
  return next(args...);
}

// open's mode argument, present only when the flags create a file.
mode_t ModeOf(int flags, va_list& rest) {
  return (flags & O_CREAT) == O_CREAT || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
}

}  // namespace

extern "C" {

int fstatfs(int fd, struct statfs* buffer) noexcept {
  static const auto next = Next<int (*)(int, struct statfs*)>("fstatfs");
  return Serialised(next, fd, buffer);
}

int fstatfs64(int fd, struct statfs64* buffer) noexcept {
  static const auto next = Next<int (*)(int, struct statfs64*)>("fstatfs64");
  return Serialised(next, fd, buffer);
}

int open(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = ModeOf(flags, rest);
  va_end(rest);
  return Serialised(next, path, flags, mode);
}

// On 64-bit Linux the two are one function, in libc as in the preload.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int close(int fd) {
  static const auto next = Next<int (*)(int)>("close");
  return Serialised(next, fd);
}

}  // extern "C"
