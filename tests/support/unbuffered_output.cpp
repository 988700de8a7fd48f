// Every test program writes its output unbuffered, before main runs: a program that crashes
// or is ended from outside still leaves every line it wrote. GoogleTest's main prints a line
// first thing, so a test program that wrote nothing never ran (scripts/lib/wine-run.sh relies
// on this).
#include <cstdio>

namespace {

const bool g_unbuffered = [] {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return true;
}();

}  // namespace
