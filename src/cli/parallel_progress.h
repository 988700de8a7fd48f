#pragma once
// The progress of several updates at once, drawn by a thread of its own. Each worker writes
// its position into a slot of its own (atomics only) and goes on at once: no worker ever waits
// on the terminal, a lock or another worker. The drawing thread looks at the slots ten times a
// second and writes what changed in one piece:
// - on a terminal, one line per controller, "<location>  [####------]  40%  6/16 blocks  12.0 KiB/s",
//   all of them redrawn in place;
// - otherwise one line per controller for each new percentage a worker reported, prefixed with
//   its location: "sim-2  progress  40%  6/16 blocks".
// A block tried again is noted as "<location>  block at 0x<address> failed, trying it again"
// (on a terminal as a count behind the line).
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/console.h"
#include "ports/progress_sink.h"

namespace ombrix::cli {

class ParallelProgress {
 public:
  // One slot per location, in this order. `terminal`: lines redrawn in place on stdout;
  // otherwise plain lines, to stdout or (`toStderr`, when stdout carries JSON) to stderr.
  ParallelProgress(Console& console, const std::vector<std::string>& locations, bool terminal, bool toStderr = false);
  // Stops the drawing thread (Stop).
  ~ParallelProgress();
  ParallelProgress(const ParallelProgress&) = delete;
  ParallelProgress& operator=(const ParallelProgress&) = delete;

  // The progress port of the worker for location number `index`. Each sink is written by one
  // worker thread only.
  ProgressSink& Sink(std::size_t index);
  // Blocks that slot's worker erased and wrote so far (read it after the worker has ended).
  std::uint32_t BlocksRewritten(std::size_t index) const;

  // Marks a slot whose controller is not updated; its terminal line shows `note` (plain
  // lines show nothing for it). Before Start only.
  void Skip(std::size_t index, std::string note);

  // Starts the drawing thread; speeds are measured from here.
  void Start();
  // Draws what is still to draw and ends the drawing thread (waits at most one drawing).
  // Call it once every worker has ended, before anything else is written. Idempotent.
  void Stop();

 private:
  class Slot;
  void Draw();

  Console& m_console;
  const bool m_terminal;
  const bool m_toStderr;
  std::vector<std::unique_ptr<Slot>> m_slots;
  std::size_t m_locationWidth = 0;
  bool m_drawnOnce = false;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
  std::mutex m_wakeMutex;  // between Stop and the drawing thread only
  std::condition_variable_any m_wake;
  std::jthread m_drawer;
};

}  // namespace ombrix::cli
