#pragma once
// What must still be written when the program is ended at once (InterruptGuard::EndNow), with
// its threads still at work: the trace's outcome. Whoever holds such a file registers the
// writing for as long as it holds the file (a LastWords object), and EndNow calls it, once,
// with the exit code, before the process ends.
#include <functional>
#include <string>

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

// A line for the interrupt that ends a single update from its signal handler, where nothing but
// a write may run (the kept trace's place): made beforehand, written after kStoppedMidUpdate.
// Empty: none. One at a time; a line set stays readable until the program ends.
void SetLineAtInterrupt(const std::string& line);
// The line, async-signal-safe: "" when none is set.
const char* LineAtInterrupt();

}  // namespace ombrix::cli
