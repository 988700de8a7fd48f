#pragma once
// The progress of an update on the terminal (ProgressSink and ExchangeNotices of the worker):
// - Bar: one line redrawn in place at every step: bar, percent, phase, speed, time left;
// - Plain (stdout is no terminal): a line of named fields for each new percent of the
//   programming pass, for each later step (verifying, restarting, waiting, checking the
//   version) and for each request the controller left unanswered, so that a log stays short
//   whatever the size of the image (the form is in progress_line.h and ombrix-update(1));
// - Quiet: nothing.
// Bar and Plain end with the final line: blocks rewritten, bytes, time. Speeds and times are
// read from the update's clock.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/progress_line.h"
#include "cli/progress_meter.h"
#include "ports/clock.h"
#include "ports/progress_sink.h"
#include "update/block_walk.h"

namespace ombrix::cli {

enum class ProgressMode { Bar, Plain, Quiet };

class ProgressDisplay final : public ProgressSink, public ExchangeNotices {
 public:
  // `prefix` goes before every line ("" for none), e.g. the controller's place with several.
  ProgressDisplay(Console& console, Clock& clock, ProgressMode mode, std::string prefix = "")
      : m_console(console), m_clock(clock), m_mode(mode), m_prefix(std::move(prefix)) {}

  // The comparison at the start is comparing `block` of `blocks`.
  void Comparing(const Block& block, std::uint32_t blocks);
  // The update begins now; `differingBlocks` from the comparison at the start, if it was made.
  void Begin(std::optional<std::uint32_t> differingBlocks);

  // The worker's thread; an exchange's notice may come from it too.
  void SetProgress(int position, const ProgressDetail& detail) override;
  void OnProgress(const ProgressEvent& event) override;
  void OnNoAnswer(const ExchangeNotice& notice) override;

 private:
  // Shows the view: the bar redrawn, or a plain line when `plainLine` (and not quiet).
  void Show(bool plainLine);

  Console& m_console;
  Clock& m_clock;
  const ProgressMode m_mode;
  const std::string m_prefix;
  std::mutex m_mutex;
  ProgressMeter m_meter;
  ProgressView m_view;
  std::uint32_t m_reached = 0;       // bytes of the programming pass done
  std::uint32_t m_bytesWritten = 0;  // as the worker counts them
  int m_lastPlainPercent = -1;
};

}  // namespace ombrix::cli
