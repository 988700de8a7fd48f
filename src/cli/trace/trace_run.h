#pragma once
// Running one command with --trace FILE and/or --replay TRACE, and the trace kept of it
// (kept_traces.h): the trace files opened before the command and its outcome written after it,
// the replay's script read and, when the run left it, the place shown with both sides.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/controllers/device_source.h"
#include "cli/terminal/console.h"
#include "trace/replay_script.h"
#include "trace/trace_writer.h"

namespace ombrix::cli {

struct TraceOptions {
  std::filesystem::path trace;   // --trace: where to write; empty: no trace
  std::filesystem::path replay;  // --replay: the trace to answer from; empty: no replay
  std::vector<std::string> arguments{};  // the command line without the program's name
  std::filesystem::path image{};          // the image the command names, when it names one
  bool keep = false;  // a trace of the run kept in the user's cache folder as well (kept_traces.h)
};

// Runs `command` over `source` (the controllers it would otherwise use; null under --replay,
// where the trace stands in for them). Returns the command's exit code, or kExitUsage when the
// trace cannot be created or the replay's trace read, or kExitReplayDiverged when the run left
// the replayed trace. A kept trace changes no exit code: after a run that did not succeed (nor
// was declined), one line says where it is kept, or why none could be.
int RunTraced(Console& console, const TraceOptions& options, std::unique_ptr<DeviceSource> source,
              const std::function<int(DeviceSource&)>& command);

// The lines that show where a replay left its trace: the event, both calls, their reports side
// by side.
std::vector<std::string> DivergenceLines(const trace::Divergence& divergence);

}  // namespace ombrix::cli
