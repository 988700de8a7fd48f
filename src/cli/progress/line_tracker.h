#pragma once
// What the progress line shows, followed from the worker's reports on the update's clock: the
// view of progress_line.h (step, block, percent, speed, time left) and the figures of the
// final line. Plain output asks it whether a report deserves a line of its own. Not
// thread-safe: one update's reports come from its worker's thread.
#include <cstdint>
#include <optional>
#include <string>

#include "cli/progress/line_text.h"
#include "ports/clock.h"
#include "ports/progress_sink.h"
#include "update/block_walk.h"
#include "update/progress_meter.h"

namespace ombrix::cli {

// The step the line shows for a step of the worker (erasing as writing, ending as restarting);
// nullopt for the steps it does not show (the beginning and the end).
std::optional<UpdatePhase> ShownPhase(UpdatePhase phase);

class ProgressTracker {
 public:
  explicit ProgressTracker(Clock& clock) : m_clock(clock) {}

  // The update begins now.
  void Begin();

  // Each returns whether a plain line is due: a new percent of the programming pass, a later
  // step that begins (verifying, restarting, each probe, checking the version), a request left
  // unanswered, and the answer that ends the silence (the line shows the step again: "not
  // answering" is shown only while a request is being sent again).
  bool SetProgress(int position, const ProgressDetail& detail);
  bool OnProgress(const ProgressEvent& event);
  bool OnNoAnswer(const ExchangeNotice& notice);
  bool OnAnswered();

  const ProgressView& View() const { return m_view; }
  // The step the worker reported last was the end of the update (Done).
  bool Ended() const { return m_ended; }
  // "rewrote 3 of 16 blocks, 12288 bytes, in 2.3 s", as of now.
  std::string Final() const;
  std::uint32_t BlocksRewritten() const { return m_meter.BlocksRewritten(); }
  std::uint64_t BytesWritten() const { return m_meter.BytesWritten(); }

 private:
  Clock& m_clock;
  ProgressMeter m_meter;
  ProgressView m_view;
  int m_lastLinePercent = -1;
  bool m_ended = false;
  bool m_flashChanged = false;  // a block was erased in this update
  int m_probe = 0;              // the probe of the step shown (0 outside the wait)
};

}  // namespace ombrix::cli
