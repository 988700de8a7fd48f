#pragma once
// The trace of the page's update runs, in ombrix-update's format (docs/trace.md): each run of
// the update button gets the core's components of its own, wired to the page's ports through
// the trace's decorators (trace/tracing_ports.h), so that what crosses the HID backend, the
// clock and the notices is recorded while nothing in the core knows it. The lines stay in
// memory, bounded as every trace is (MemoryLines), and only for the run that ended last; the
// page hands them to the owner as a file, and sends them nowhere.
#include <optional>
#include <string>

#include "ports/image_file.h"
#include "trace/trace_writer.h"
#include "trace/tracing_ports.h"
#include "update/update_components.h"
#include "update/update_outcome.h"

namespace ombrix::web {

// The first line of a run of the update button with the image the page keeps as `path`: the
// page, this build, the browser's user agent as the system, the command as
// ["update", <file name>] ("simulate" first on a page opened with ?simulate), and the image
// as `imageFile` reads it now (absent when it cannot be read).
trace::TraceHeader PageTraceHeader(ImageFile& imageFile, const std::string& path, const std::string& userAgent,
                                   bool simulated);

// One run of the update button, traced from its first call to its outcome.
class TracedRun {
 public:
  // `ports` are the page's (their hid, clock and notices are recorded); every reference must
  // outlive the run. Writes the first line at once.
  TracedRun(const UpdatePorts& ports, const trace::TraceHeader& header);
  TracedRun(const TracedRun&) = delete;
  TracedRun& operator=(const TracedRun&) = delete;

  // The core's components over the recorded ports: the check, the runner, the detection.
  UpdateComponents& Parts() { return m_parts; }

  // Writes the outcome, the last line: the exit code ombrix-update gives the same end (the
  // update's outcome, or the pre-flight's when no worker ran) and its word. Returns the trace's
  // text, which the run keeps no more.
  std::string Finish(const PreflightOutcome& preflight, const std::optional<UpdateOutcome>& outcome);

 private:
  trace::MemoryLines m_lines;
  trace::TraceWriter m_writer;
  trace::TraceTap m_tap;
  trace::TracingBackend m_hid;
  trace::TracingClock m_clock;
  trace::TracingNotices m_notices;
  UpdateComponents m_parts;
};

}  // namespace ombrix::web
