// The umockdev tests run only under its preload: without it the fake nodes do not exist, and
// libudev would list the machine's real hidraw devices instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* preload = std::getenv("LD_PRELOAD");
  if (preload == nullptr || std::strstr(preload, "libumockdev-preload.so") == nullptr) {
    std::fprintf(stderr, "%s: run under the umockdev preload: umockdev-wrapper %s\n", argv[0], argv[0]);
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
