// The one writing registered for a program ended at once.
#include "cli/terminal/last_words.h"

#include <mutex>
#include <utility>

namespace ombrix::cli {
namespace {

std::mutex g_mutex;
std::function<void(int)> g_say;

}  // namespace

LastWords::LastWords(std::function<void(int exitCode)> say) {
  const std::lock_guard lock(g_mutex);
  g_say = std::move(say);
}

LastWords::~LastWords() {
  const std::lock_guard lock(g_mutex);
  g_say = nullptr;
}

void SayLastWords(int exitCode) {
  std::function<void(int)> say;
  {
    const std::lock_guard lock(g_mutex);
    say = std::exchange(g_say, nullptr);
  }
  if (say) say(exitCode);
}

}  // namespace ombrix::cli
