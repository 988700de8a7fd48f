#pragma once
// The progress of one update on the terminal (ProgressSink and ExchangeNotices of the worker):
// - Bar: one line redrawn in place at every step: bar, percent, step, speed, time left;
// - Plain (stdout is no terminal): a line of named fields for each new percent of the
//   programming pass, for each later step (verifying, restarting, each probe while waiting,
//   checking the version) and for each request the controller left unanswered, so that a log
//   stays short whatever the size of the image (the form: progress_line.h, ombrix-update(1));
// - PlainToStderr: the same lines on stderr (stdout carries JSON);
// - Quiet: nothing.
// All but Quiet end with the final line: blocks rewritten, bytes, time.
#include <mutex>
#include <optional>
#include <string>

#include "cli/terminal/console.h"
#include "cli/progress/line_tracker.h"
#include "cli/progress/progress_mode.h"

namespace ombrix::cli {

class ProgressDisplay final : public ProgressSink, public ExchangeNotices {
 public:
  // Figures are measured on `clock`, the update's.
  ProgressDisplay(Console& console, Clock& clock, ProgressMode mode)
      : m_console(console), m_mode(mode), m_tracker(clock) {}

  // The update begins now.
  void Begin();

  // The worker's thread; an exchange's notice may come from it too.
  void SetProgress(int position, const ProgressDetail& detail) override;
  void OnProgress(const ProgressEvent& event) override;
  void OnNoAnswer(const ExchangeNotice& notice) override;
  void OnAnswered(const ExchangeNotice& notice) override;

 private:
  // The bar redrawn, or a plain line when `lineDue`; nothing when quiet.
  void Show(bool lineDue);

  Console& m_console;
  const ProgressMode m_mode;
  std::mutex m_mutex;  // the worker's reports and the exchanges' notices may meet
  ProgressTracker m_tracker;
};

}  // namespace ombrix::cli
