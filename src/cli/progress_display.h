#pragma once
// The progress of the programming pass on a terminal: a bar redrawn in place (percent, blocks,
// speed) when stdout is a terminal, plain lines otherwise (one per new percentage, so a log
// stays short whatever the image size).
#include <chrono>
#include <cstdint>
#include <string>

#include "cli/console.h"
#include "ports/progress_sink.h"

namespace ombrix::cli {

// One line of progress: "[#####-----]  50%   8/16 blocks   21.3 KiB/s" (bar) or
// "progress  50%  8/16 blocks  21845 bytes/s" (plain). `elapsed` of 0 leaves the speed out.
std::string FormatProgress(int position, const ProgressDetail& detail, std::chrono::milliseconds elapsed, bool bar);

class ProgressDisplay final : public ProgressSink {
 public:
  ProgressDisplay(Console& console, bool bar) : m_console(console), m_bar(bar) {}

  // Marks the start of an update; speeds are measured from here.
  void Begin();

  // Called on the worker thread only (one update at a time).
  void SetProgress(int position, const ProgressDetail& detail) override;

 private:
  Console& m_console;
  const bool m_bar;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
  int m_lastPosition = -1;
  std::uint32_t m_lastBytes = 0;
};

}  // namespace ombrix::cli
