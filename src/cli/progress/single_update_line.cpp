// The progress of one update on the terminal: a bar redrawn in place, or plain lines.
#include "cli/progress/single_update_line.h"

namespace ombrix::cli {

void ProgressDisplay::Begin() {
  std::lock_guard lock(m_mutex);
  m_tracker.Begin();
}

void ProgressDisplay::SetProgress(int position, const ProgressDetail& detail) {
  std::lock_guard lock(m_mutex);
  Show(m_tracker.SetProgress(position, detail));
}

void ProgressDisplay::OnProgress(const ProgressEvent& event) {
  std::lock_guard lock(m_mutex);
  // The tracker takes the event first, since Ended() and Final() are then asked about the state it
  // leaves.
  const bool lineDue = m_tracker.OnProgress(event);
  if (m_tracker.Ended()) {
    // The final line goes out whatever `lineDue` says and takes the place of Show, so the ending
    // event never prints a progress line too; Bar shares Out with Plain here.
    if (m_mode == ProgressMode::PlainToStderr) m_console.Err(m_tracker.Final());
    else if (m_mode != ProgressMode::Quiet) m_console.Out(m_tracker.Final());
    return;
  }
  Show(lineDue);
}

void ProgressDisplay::OnNoAnswer(const ExchangeNotice& notice) {
  std::lock_guard lock(m_mutex);
  Show(m_tracker.OnNoAnswer(notice));
}

void ProgressDisplay::OnAnswered(const ExchangeNotice&) {
  std::lock_guard lock(m_mutex);
  Show(m_tracker.OnAnswered());
}

// Callers hold m_mutex already; locking it again here would deadlock, as std::mutex is not
// recursive.
void ProgressDisplay::Show(bool lineDue) {
  // The bar ignores `lineDue`: each report redraws it, with the width asked for anew.
  if (m_mode == ProgressMode::Bar) m_console.Bar(BarLine(m_tracker.View(), m_console.Columns()));
  if (m_mode == ProgressMode::Plain && lineDue) m_console.Out(PlainLine(m_tracker.View()));
  if (m_mode == ProgressMode::PlainToStderr && lineDue) m_console.Err(PlainLine(m_tracker.View()));
}

}  // namespace ombrix::cli
