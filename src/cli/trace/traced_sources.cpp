// The waits for devices, recorded and replayed; the notices' decoration.
#include "cli/trace/traced_sources.h"

#include "shared/report_json.h"

namespace ombrix::cli {

using trace::kChangeWords;

// The inner source waits first, so the event is noted only once the result is known; it carries
// the bound asked for, not the time spent.
ChangeWait TracedSource::WaitForChange(std::chrono::milliseconds bound) {
  const ChangeWait result = m_inner.WaitForChange(bound);
  trace::TraceEvent event = trace::EventOf(trace::EventKind::Change);
  event.millis = bound.count();
  for (const auto& [change, word] : kChangeWords)
    if (change == result) event.word = word;
  m_tap.Note(std::move(event));
  return result;
}

// Returns without sleeping: the bound only goes into the call handed to the script, and the
// recorded word is mapped back through the table that wrote it.
ChangeWait ReplaySource::WaitForChange(std::chrono::milliseconds bound) {
  trace::TraceEvent call = trace::EventOf(trace::EventKind::Change);
  call.millis = bound.count();
  const std::optional<trace::TraceEvent> recorded = m_script.Take(call);
  if (!recorded) return ChangeWait::Failed;  // the replay has left the trace: nothing more will come
  for (const auto& [change, word] : kChangeWords)
    if (recorded->word == word) return change;
  // A recorded word the table lacks ends as a failed wait too.
  return ChangeWait::Failed;
}

// The cast reaches the tap that TracedSource shares between its backend and clock, so notices join
// the same trace.
std::optional<trace::TracingNotices> TracedNotices(HidBackend& hid, DeviceNotices& notices) {
  if (auto* traced = dynamic_cast<trace::TracingBackend*>(&hid)) return trace::TracingNotices(notices, traced->Tap());
  return std::nullopt;
}

// The JSON is built only for a traced backend; RunTraced's endTrace later takes it from the tap
// into the outcome event.
void KeepReport(HidBackend& hid, const UpdateOutcome& report) {
  if (auto* traced = dynamic_cast<trace::TracingBackend*>(&hid)) traced->Tap().KeepReport(ReportJson(report).dump());
}

}  // namespace ombrix::cli
