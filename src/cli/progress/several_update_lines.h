#pragma once
// The progress of several updates at once, drawn by a thread of its own. Each worker writes
// its figures into a slot of its own (atomics only) and goes on at once: no worker ever waits
// on the terminal, a lock or another worker. Each slot measures its own update as a single
// flash does (progress_meter.h, on the update's clock): the step, the speed of what was
// written, the time left from the blocks still differing. The drawing thread looks at the
// slots ten times a second and writes what changed in one piece, each line prefixed with the
// controller's location:
// - on a terminal, one line per controller redrawn in place (progress_line.h's bar), the
//   final line in its place once that update has ended;
// - otherwise the plain lines of a single flash: one for each new percent a worker reported,
//   one as each later step begins (with the figures it began with), and the final line.
// A command that failed on the way (the "crc error" a single flash prints) is a line of its
// own under the controller's location: in order among the plain lines, above the lines
// redrawn in place on a terminal. None is lost.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/progress/progress_mode.h"
#include "cli/terminal/console.h"
#include "ports/clock.h"
#include "ports/device_notices.h"
#include "ports/progress_sink.h"
#include "update/block_walk.h"

namespace ombrix::cli {

class ParallelProgress {
 public:
  // One slot per location, in this order; figures are measured on `clock`. Shown as `mode`
  // says (Quiet: the drawing thread never starts).
  ParallelProgress(Console& console, Clock& clock, const std::vector<std::string>& locations, ProgressMode mode);
  // Stops the drawing thread (Stop).
  ~ParallelProgress();
  ParallelProgress(const ParallelProgress&) = delete;
  ParallelProgress& operator=(const ParallelProgress&) = delete;

  // The progress port and the device notices of the worker for location number `index`.
  // Each is written by that worker's thread only.
  ProgressSink& Sink(std::size_t index);
  DeviceNotices& Notices(std::size_t index);
  // The worker of `index` begins its update.
  void Begin(std::size_t index);
  // Blocks that slot's worker erased and wrote so far (read it after the worker has ended).
  std::uint32_t BlocksRewritten(std::size_t index) const;

  // Marks a slot whose controller is not updated; its terminal line shows `note` (plain
  // lines show nothing for it). Before Start only.
  void Skip(std::size_t index, std::string note);

  // Starts the drawing thread (none when quiet).
  void Start();
  // Draws what is still to draw and ends the drawing thread (waits at most one drawing).
  // Call it once every worker has ended, before anything else is written. Idempotent.
  void Stop();

  class Slot;

 private:
  void Draw();

  Console& m_console;
  const ProgressMode m_mode;
  const bool m_terminal;
  std::vector<std::unique_ptr<Slot>> m_slots;
  std::size_t m_locationWidth = 0;
  bool m_drawnOnce = false;
  std::mutex m_wakeMutex;  // between Stop and the drawing thread only
  std::condition_variable_any m_wake;
  std::jthread m_drawer;
};

}  // namespace ombrix::cli
