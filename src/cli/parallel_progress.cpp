/*
 * Passes progress from worker threads to one drawing thread without locks between them. A worker's
 * SetProgress stores its figures in its slot's atomics; Draw loads them every round and builds a
 * single string, either a block of lines redrawn in place or plain lines for what is new. Slots
 * are created in the constructor and their number stays fixed, so references from Sink remain
 * valid. Skip comes before Start, and Stop after the workers have ended.
 */
#include "cli/parallel_progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/progress_display.h"

namespace ombrix::cli {
namespace {

constexpr std::chrono::milliseconds kDrawInterval{100};
// Marks a percentage no report has landed on; 0 would not do, as it is a real byte count at the
// start.
constexpr std::uint32_t kNotReported = 0xFFFFFFFF;

}  // namespace

// One worker's progress. The worker stores; the drawing thread loads.
class ParallelProgress::Slot final : public ProgressSink {
 public:
  explicit Slot(std::string where) : location(std::move(where)) {
    for (auto& bytes : m_bytesAt) bytes.store(kNotReported, std::memory_order_relaxed);
  }

  // Runs on the worker's thread and never blocks. The order of the stores matters: the release on
  // a counter publishes the relaxed stores made before it, so a reader that acquires the counter
  // also sees them.
  void SetProgress(int position, const ProgressDetail& detail) override {
    const int percent = std::clamp(position, 0, 100);
    // A failed attempt leaves the address where it was (0 before the first block is done).
    if (detail.bytesDone == m_lastBytes) {
      m_retryAddress.store(detail.bytesDone, std::memory_order_relaxed);
      // Raised after the address is stored, so a reader that sees the new count does not find the
      // address from before the first retry. Two reports in a row with 8192 bytes done count as
      // one retry at 0x2000.
      m_retries.fetch_add(1, std::memory_order_release);
    }
    m_lastBytes = detail.bytesDone;
    if (detail.blockRewritten) m_rewritten.fetch_add(1, std::memory_order_relaxed);
    m_bytesAt[static_cast<std::size_t>(percent)].store(detail.bytesDone, std::memory_order_relaxed);
    m_imageSize.store(detail.imageSize, std::memory_order_relaxed);
    // Stored last: whoever reads this percentage finds its byte count and the image size already
    // in place.
    m_position.store(percent, std::memory_order_release);
  }

  // --- the drawing thread's side
  int Position() const { return m_position.load(std::memory_order_acquire); }
  std::uint32_t BytesAt(int percent) const {
    return m_bytesAt[static_cast<std::size_t>(percent)].load(std::memory_order_relaxed);
  }
  std::uint32_t ImageSize() const { return m_imageSize.load(std::memory_order_relaxed); }
  int Retries() const { return m_retries.load(std::memory_order_acquire); }
  std::uint32_t RetryAddress() const { return m_retryAddress.load(std::memory_order_relaxed); }
  std::uint32_t Rewritten() const { return m_rewritten.load(std::memory_order_relaxed); }

  const std::string location;
  std::string skipped;   // not updated, and why; set before the drawing starts
  // Used by the drawing thread alone, like retriesShown, so neither needs to be atomic.
  int nextPercent = 0;   // the first percentage not written yet (plain lines)
  int retriesShown = 0;  // retries noted so far

 private:
  std::uint32_t m_lastBytes = 0;  // the worker's own
  std::array<std::atomic<std::uint32_t>, 101> m_bytesAt;  // bytes done when each percentage was reported
  // -1 until the first report; Draw must test for it before using the position as an index.
  std::atomic<int> m_position{-1};
  std::atomic<std::uint32_t> m_imageSize{0};
  std::atomic<int> m_retries{0};
  std::atomic<std::uint32_t> m_retryAddress{0};
  std::atomic<std::uint32_t> m_rewritten{0};
};

// Redrawing in place is for stdout only, so toStderr turns it off even on a terminal.
ParallelProgress::ParallelProgress(Console& console, const std::vector<std::string>& locations, bool terminal,
                                   bool toStderr)
    : m_console(console), m_terminal(terminal && !toStderr), m_toStderr(toStderr) {
  for (const std::string& location : locations) {
    m_slots.push_back(std::make_unique<Slot>(location));
    m_locationWidth = std::max(m_locationWidth, location.size());
  }
}

ParallelProgress::~ParallelProgress() { Stop(); }

ProgressSink& ParallelProgress::Sink(std::size_t index) { return *m_slots.at(index); }

std::uint32_t ParallelProgress::BlocksRewritten(std::size_t index) const { return m_slots.at(index)->Rewritten(); }

void ParallelProgress::Skip(std::size_t index, std::string note) { m_slots.at(index)->skipped = std::move(note); }

void ParallelProgress::Start() {
  // A second Start while the thread runs changes nothing, not even the start time.
  if (m_drawer.joinable()) return;
  m_start = std::chrono::steady_clock::now();
  m_drawer = std::jthread([this](std::stop_token stop) {
    std::unique_lock lock(m_wakeMutex);
    while (!stop.stop_requested()) {
      // The predicate is always false, so the wait ends only after the interval or on a stop
      // request.
      m_wake.wait_for(lock, stop, kDrawInterval, [] { return false; });
      Draw();
    }
  });
}

void ParallelProgress::Stop() {
  if (!m_drawer.joinable()) return;
  // Wakes the waiting thread at once, so join does not sit out the rest of the 100 ms.
  m_drawer.request_stop();
  m_drawer.join();  // its last round has drawn everything reported
}

void ParallelProgress::Draw() {
  std::string text;
  if (m_terminal) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    // Back to the first of our lines, then each one cleared and written again.
    if (m_drawnOnce) text += "\x1b[" + std::to_string(m_slots.size()) + "A";
    // Each slot writes exactly one line, skipped ones too, since the cursor goes back up by the
    // number of slots.
    for (const auto& slot : m_slots) {
      const int position = slot->Position();
      // The width is that of the longest location, so the subtraction cannot go below zero: 1-3
      // beside 1-3.2 gets two extra blanks.
      std::string line = slot->location + std::string(m_locationWidth - slot->location.size(), ' ') + "  ";
      if (!slot->skipped.empty()) {
        line += slot->skipped;
      } else if (position < 0) {
        line += "waiting";
      } else {
        line += FormatProgress(position, ProgressDetail{slot->BytesAt(position), slot->ImageSize(), false, 0}, elapsed,
                               true);
        if (const int retries = slot->Retries(); retries > 0) line += "  (" + std::to_string(retries) + " retried)";
      }
      text += "\r\x1b[2K" + line + "\n";
    }
    m_drawnOnce = true;
  } else {
    for (const auto& slot : m_slots) {
      const int retries = slot->Retries();
      for (; slot->retriesShown < retries; ++slot->retriesShown) {
        char note[64];
        // With eight hex digits the note has 46 characters, so it fits the buffer.
        std::snprintf(note, sizeof note, "  block at 0x%x failed, trying it again\n",
                      static_cast<unsigned>(slot->RetryAddress()));
        text += slot->location + note;
      }
      const int position = slot->Position();
      // Catches up on everything since the last round. After reports of 40 and 43, the lines for
      // 40 and 43 are written and 41 and 42 are passed over. A slot without a report stays at -1
      // and writes nothing.
      for (; slot->nextPercent <= position; ++slot->nextPercent) {
        const std::uint32_t bytes = slot->BytesAt(slot->nextPercent);
        if (bytes == kNotReported) continue;  // a percentage the worker went past
        text += slot->location + "  " +
                FormatProgress(slot->nextPercent, ProgressDetail{bytes, slot->ImageSize(), false, 0},
                               std::chrono::milliseconds{0}, false) +
                "\n";
      }
    }
  }
  if (text.empty()) return;
  m_toStderr ? m_console.Err(text) : m_console.Out(text);
}

}  // namespace ombrix::cli
