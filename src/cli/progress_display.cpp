/*
 * Formats the programming pass as a bar or a plain line and writes it to the console. SetProgress
 * stores the last position, byte count and detail, and Draw builds its line from these, so a
 * no-answer notice can repeat the line with a note after it. Begin must come before an update's
 * first position, as it resets the start time and the values that repeats are judged by.
 */
#include "cli/progress_display.h"

#include <cstdio>

#include "update/update_worker.h"

namespace ombrix::cli {
namespace {

constexpr std::size_t kBarWidth = 30;

// Rounds up, so a partly filled last block counts as one: kBlockSize + 1 bytes make 2 blocks, 0
// bytes make 0. The sum is made in 64 bits because it could wrap in 32 near the top of the range.
std::uint32_t Blocks(std::uint32_t bytes) {
  return static_cast<std::uint32_t>((std::uint64_t{bytes} + kBlockSize - 1) / kBlockSize);
}

std::string HumanRate(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= 1024.0 * 1024.0)
    std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024.0 * 1024.0));
  else if (bytesPerSecond >= 1024.0)
    std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
  return text;
}

}  // namespace

std::string FormatProgress(int position, const ProgressDetail& detail, std::chrono::milliseconds elapsed, bool bar) {
  // The cells below rely on this range: above 100, kBarWidth - filled would wrap to a huge
  // unsigned length.
  const int clamped = position < 0 ? 0 : position > 100 ? 100 : position;
  const std::uint32_t blocksDone = Blocks(detail.bytesDone);
  const std::uint32_t blocks = Blocks(detail.imageSize);
  const double seconds = static_cast<double>(elapsed.count()) / 1000.0;
  // An average since the start, not a momentary speed; the test avoids a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(detail.bytesDone) / seconds : 0;
  char text[160];
  if (bar) {
    // Rounds down, so 50% fills 15 of 30 cells, 99% fills 29, and only 100% fills the bar.
    const auto filled = static_cast<std::size_t>(clamped) * kBarWidth / 100;
    const std::string cells = std::string(filled, '#') + std::string(kBarWidth - filled, '-');
    std::snprintf(text, sizeof text, "[%s] %3d%%  %u/%u blocks  %s", cells.c_str(), clamped, blocksDone, blocks,
                  seconds > 0 ? HumanRate(rate).c_str() : "");
  } else if (seconds > 0) {
    std::snprintf(text, sizeof text, "progress %3d%%  %u/%u blocks  %.0f bytes/s", clamped, blocksDone, blocks, rate);
  } else {
    std::snprintf(text, sizeof text, "progress %3d%%  %u/%u blocks", clamped, blocksDone, blocks);
  }
  return text;
}

std::string NoAnswerNote(int attempt, int tries) {
  char note[80];
  // Names the try that comes next: after attempt 1 of 3 the note says "attempt 2 of 3".
  if (attempt < tries)
    std::snprintf(note, sizeof note, "controller not answering, attempt %d of %d", attempt + 1, tries);
  else
    std::snprintf(note, sizeof note, "controller not answering after %d attempts", tries);
  return note;
}

void ProgressDisplay::Begin() {
  std::lock_guard lock(m_mutex);
  m_start = std::chrono::steady_clock::now();
  m_lastPosition = -1;
  m_lastBytes = 0;
}

void ProgressDisplay::SetProgress(int position, const ProgressDetail& detail) {
  std::lock_guard lock(m_mutex);
  // A failed attempt leaves the address where it was (0 before the first block is done).
  const bool retry = detail.bytesDone == m_lastBytes;
  if (retry) {
    char note[80];
    std::snprintf(note, sizeof note, "block at 0x%x failed, trying it again", static_cast<unsigned>(detail.bytesDone));
    m_console.Out(note);
  }
  // Taken before m_lastPosition is overwritten, as the plain line depends on the difference.
  const bool moved = position != m_lastPosition;
  m_lastPosition = position;
  m_lastBytes = detail.bytesDone;
  m_lastDetail = detail;
  // The bar is redrawn for every attempt (its speed moves); plain lines only for a new percent.
  if (m_bar || moved) Draw("");
}

void ProgressDisplay::OnNoAnswer(const ExchangeNotice& notice) {
  std::lock_guard lock(m_mutex);
  Draw(NoAnswerNote(notice.attempt, notice.tries));
}

void ProgressDisplay::Draw(const std::string& note) {
  std::string line;
  // A notice that comes before any position is shown alone, without a made-up 0%.
  if (m_lastPosition >= 0) {
    // Measured at each draw, so a redraw for a notice lowers the speed while the bytes stand
    // still: 8192 bytes are 8.0 KiB/s after 1 s and 4.0 KiB/s after 2 s.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    line = FormatProgress(m_lastPosition, m_lastDetail, elapsed, m_bar);
  }
  if (!note.empty()) line += (line.empty() ? "" : "  ") + note;
  if (m_bar)
    m_console.Bar(line);
  else
    m_console.Out(line);
}

}  // namespace ombrix::cli
