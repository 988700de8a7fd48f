// A trace comes from an owner's machine, or from anyone who says so: any bytes at all. Reading
// it may refuse it but never crash or throw; what is accepted writes back into a trace that
// reads the same, and a replay matched against it ends, diverged or not, without fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "trace/replay_script.h"
#include "trace/trace_reader.h"
#include "trace/trace_writer.h"

using namespace ombrix::trace;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TraceReadResult read = ReadTrace(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read.trace) {
    // a refusal of a key names the key
    if (read.problem.fault >= TraceFault::KeyMissing && read.problem.key.empty()) std::abort();
    return 0;
  }
  MemoryLines lines;
  TraceWriter writer(lines, read.trace->header);
  for (const TraceEvent& event : read.trace->events) writer.Record(event);
  const TraceReadResult again = ReadTrace(lines.Text());
  if (!again.trace || again.trace->events.size() != read.trace->events.size()) std::abort();

  // Every recorded call asked back in order is taken; then the trace has nothing left.
  ReplayScript script(read.trace->events);
  for (const TraceEvent& event : read.trace->events)
    if (IsCall(event.kind) && !script.Take(event)) std::abort();
  script.Finish();
  if (script.Diverged()) std::abort();
  return 0;
}
