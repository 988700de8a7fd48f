#pragma once
// The figures of an update's progress, measured on the update's own clock, the same for every
// front end (ombrix-update's progress line, the page's progress view): how fast the blocks
// that were rewritten went (a block found equal costs no time and counts no bytes), how long
// the rest of the programming pass will take, and the totals of the final line. Nothing is
// compared for these figures beyond what the update compares itself: the time left follows
// the programming pass's own comparisons as it goes.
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

  // The programming pass begins at `now`.
  void Begin(Milliseconds now);

  // The worker's position after an attempt, which ended at `now`: an attempt that did not pass
  // its block failed (the block is tried again), one that passed it rewrote it or found it equal.
  void Progressed(Milliseconds now, const ProgressDetail& detail);

  // An attempt at a block ended at `now`; `bytes` is the block's length. The time since the
  // previous attempt ended is the attempt's: an equal block's is left out of the speed, a
  // failed attempt's is counted (it was spent on a block that differs or could not be read).
  void AttemptEnded(Milliseconds now, Attempt attempt, std::uint32_t bytes);

  // Bytes per second of the rewritten blocks; none before the first.
  std::optional<double> BytesPerSecond() const;
  // The time the programming pass has taken so far, times the bytes it has still to pass over
  // the bytes it has passed: the blocks ahead are taken to differ as often as those behind,
  // each costing what the ones behind cost (an equal block its comparison, a differing one
  // its comparison, erase and write). None before the first block was rewritten (the blocks
  // met so far tell nothing of what a write costs); 0 once all were passed.
  std::optional<Milliseconds> TimeLeft() const;

  std::uint32_t BlocksRewritten() const { return m_blocksRewritten; }
  std::uint64_t BytesWritten() const { return m_bytesWritten; }
  // Since Begin.
  Milliseconds Elapsed(Milliseconds now) const { return now - m_begin; }

 private:
  Milliseconds m_begin{0};
  Milliseconds m_lastAttemptEnd{0};
  Milliseconds m_writingTime{0};
  Milliseconds m_passTime{0};             // from Begin to the end of the last attempt
  std::uint32_t m_blocksRewritten = 0;
  std::uint64_t m_bytesWritten = 0;
  std::uint32_t m_reached = 0;            // bytes of the programming pass passed so far
  std::uint32_t m_imageSize = 0;
  std::uint32_t m_workerBytesWritten = 0;  // as the worker counts them
};

// The units every front end shows the figures in: KiB per second, whole seconds rounded up.
double KibPerSecond(double bytesPerSecond);
std::int64_t WholeSecondsUp(std::chrono::milliseconds duration);

}  // namespace ombrix
