#pragma once
// The progress of the programming pass on a terminal: a bar redrawn in place (percent, blocks,
// speed) when stdout is a terminal, plain lines otherwise (one per new percentage, so a log
// stays short whatever the image size).
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "cli/console.h"
#include "ports/progress_sink.h"

namespace ombrix::cli {

// One line of progress: "[#####-----]  50%   8/16 blocks   21.3 KiB/s" (bar) or
// "progress  50%  8/16 blocks  21845 bytes/s" (plain). `elapsed` of 0 leaves the speed out.
std::string FormatProgress(int position, const ProgressDetail& detail, std::chrono::milliseconds elapsed, bool bar);

// What the line says after try `attempt` of `tries` brought no answer: "controller not
// answering, attempt 2 of 3" while a try is left, "controller not answering after 3 attempts"
// once none is.
std::string NoAnswerNote(int attempt, int tries);

class ProgressDisplay final : public ProgressSink, public ExchangeNotices {
 public:
  ProgressDisplay(Console& console, bool bar) : m_console(console), m_bar(bar) {}

  // Marks the start of an update; speeds are measured from here.
  void Begin();

  void SetProgress(int position, const ProgressDetail& detail) override;

  // A try of an exchange brought no answer within its wait: the progress line gets the note of
  // NoAnswerNote after what it showed last (the bar is redrawn with it; without a terminal it
  // is one line). The next position redraws the bar without it. On the exchange's thread.
  void OnNoAnswer(const ExchangeNotice& notice) override;

 private:
  // The line as it stands, with `note` after it ("" for none).
  void Draw(const std::string& note);

  Console& m_console;
  const bool m_bar;
  std::mutex m_mutex;  // the worker's positions and the exchanges' notices may meet
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
  int m_lastPosition = -1;  // -1: no position yet
  std::uint32_t m_lastBytes = 0;
  ProgressDetail m_lastDetail{};
};

}  // namespace ombrix::cli
