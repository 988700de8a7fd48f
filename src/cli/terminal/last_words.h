#pragma once
// What must still be written when the program is ended at once (InterruptGuard::EndNow), with
// its threads still at work: the trace's outcome. Whoever holds such a file registers the
// writing for as long as it holds the file (a LastWords object), and EndNow calls it, once,
// with the exit code, before the process ends.
#include <functional>

namespace ombrix::cli {

class LastWords {
 public:
  // Registers `say` until destroyed; one at a time (a later one replaces an earlier one).
  explicit LastWords(std::function<void(int exitCode)> say);
  ~LastWords();
  LastWords(const LastWords&) = delete;
  LastWords& operator=(const LastWords&) = delete;
};

// Calls what is registered, if anything, and forgets it: for EndNow only.
void SayLastWords(int exitCode);

}  // namespace ombrix::cli
