// The umockdev tests run only under its preload: without it the fake nodes do not exist, and
// libudev would list the machine's real hidraw devices instead.
//
// Each testbed lives in a folder that umockdev makes in TMPDIR, and every node with emulated
// ioctls gets a unix socket in it (<testbed>/ioctl/dev/hidrawN). A socket's path must fit in
// sockaddr_un's sun_path (108 bytes), so TMPDIR must not depend on where the project was
// checked out or built: the test process makes a short folder of its own under /tmp, points
// TMPDIR at it before GLib reads it, and removes it, with whatever a failed test left in it,
// when it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateTempFolder {
 public:
  PrivateTempFolder() : m_owner(getpid()) {
    std::string pattern = "/tmp/ombrix-umockdev.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "cannot make a folder for the testbeds in /tmp: %s\n", std::strerror(errno));
      return;
    }
    m_path = pattern;
  }
  ~PrivateTempFolder() {
    // Only the process that made it: a forked child that ends must not take it away.
    if (m_path.empty() || getpid() != m_owner) return;
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    if (error) std::fprintf(stderr, "could not remove %s: %s\n", m_path.c_str(), error.message().c_str());
  }
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  pid_t m_owner;
  std::string m_path;
};

}  // namespace

int main(int argc, char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr || std::strstr(preload, "libumockdev-preload.so") == nullptr) {
    std::fprintf(stderr, "%s: run under the umockdev preload, as ctest does (ctest -R hidraw)\n", argv[0]);
    return 1;
  }
  // Static, so that it is removed also when a test ends the process with exit().
  static const PrivateTempFolder folder;
  if (folder.Path().empty()) return 1;
  if (setenv("TMPDIR", folder.Path().c_str(), 1) != 0) {
    std::perror("setenv TMPDIR");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
