#pragma once
// The figures of an update's progress, measured on the update's own clock, the same for every
// front end (ombrix-update's progress line, the page's progress view): how fast the blocks
// that were rewritten went (a block found equal costs no time and counts no bytes), how long
// the blocks that still differ will take, and the totals of the final line.
#include <chrono>
#include <cstdint>
#include <optional>

#include "ports/progress_sink.h"

namespace ombrix {

class ProgressMeter {
 public:
  using Milliseconds = std::chrono::milliseconds;

  enum class Attempt {
    Rewritten,  // the block differed and was erased and written
    Equal,      // the block equalled the image's and was left alone
    Failed,     // the attempt failed; the block is tried again
  };

  // The programming pass begins at `now`. `differingBlocks`: how many blocks the comparison at
  // the start found different, when there was one.
  void Begin(Milliseconds now, std::optional<std::uint32_t> differingBlocks);

  // The worker's position after an attempt, which ended at `now`: an attempt that did not pass
  // its block failed (the block is tried again), one that passed it rewrote it or found it equal.
  void Progressed(Milliseconds now, const ProgressDetail& detail);

  // An attempt at a block ended at `now`; `bytes` is the block's length. The time since the
  // previous attempt ended is the attempt's: an equal block's is left out of the speed, a
  // failed attempt's is counted (it was spent on a block that differs or could not be read).
  void AttemptEnded(Milliseconds now, Attempt attempt, std::uint32_t bytes);

  // Bytes per second of the rewritten blocks; none before the first.
  std::optional<double> BytesPerSecond() const;
  // The blocks still differing times the time a rewritten block took so far; none without a
  // comparison at the start or before the first block was rewritten.
  std::optional<Milliseconds> TimeLeft() const;

  std::uint32_t BlocksRewritten() const { return m_blocksRewritten; }
  std::uint64_t BytesWritten() const { return m_bytesWritten; }
  // Since Begin.
  Milliseconds Elapsed(Milliseconds now) const { return now - m_begin; }

 private:
  Milliseconds m_begin{0};
  Milliseconds m_lastAttemptEnd{0};
  Milliseconds m_writingTime{0};
  std::optional<std::uint32_t> m_differingBlocks;
  std::uint32_t m_blocksRewritten = 0;
  std::uint64_t m_bytesWritten = 0;
  std::uint32_t m_reached = 0;            // bytes of the programming pass passed so far
  std::uint32_t m_workerBytesWritten = 0;  // as the worker counts them
};

// The units every front end shows the figures in: KiB per second, whole seconds rounded up.
double KibPerSecond(double bytesPerSecond);
std::int64_t WholeSecondsUp(std::chrono::milliseconds duration);

}  // namespace ombrix
