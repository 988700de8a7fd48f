// The one writing registered for a program ended at once.
#include "cli/terminal/last_words.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <utility>

namespace ombrix::cli {
namespace {

std::mutex g_mutex;
std::function<void(int)> g_say;
// Each line set is left in place, never freed: a handler may be reading an earlier one.
std::atomic<const char*> g_lineAtInterrupt = "";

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

void SetLineAtInterrupt(const std::string& line) {
  if (line.empty()) {
    g_lineAtInterrupt = "";
    return;
  }
  // Reachable from here until the program ends, never destroyed.
  static auto* const lines = new std::vector<std::unique_ptr<char[]>>;
  auto kept = std::make_unique<char[]>(line.size() + 2);
  std::memcpy(kept.get(), line.data(), line.size());
  kept[line.size()] = '\n';
  kept[line.size() + 1] = '\0';
  g_lineAtInterrupt = kept.get();
  const std::lock_guard lock(g_mutex);
  lines->push_back(std::move(kept));
}

const char* LineAtInterrupt() { return g_lineAtInterrupt.load(); }

}  // namespace ombrix::cli
