#include "cli/progress_display.h"

namespace ombrix::cli {
namespace {

// Where the line stands for a step of the worker; nullopt for steps it does not show.
std::optional<LinePhase> LinePhaseOf(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Comparing: return LinePhase::Comparing;
    case UpdatePhase::Erasing:
    case UpdatePhase::Writing: return LinePhase::Writing;
    case UpdatePhase::Verifying: return LinePhase::Verifying;
    case UpdatePhase::Ending:
    case UpdatePhase::Restarting: return LinePhase::Restarting;
    case UpdatePhase::WaitingForController: return LinePhase::Waiting;
    case UpdatePhase::CheckingVersion: return LinePhase::CheckingVersion;
    case UpdatePhase::Beginning:
    case UpdatePhase::Done: return std::nullopt;
  }
  return std::nullopt;
}

bool AtBlock(LinePhase phase) {
  return phase == LinePhase::Comparing || phase == LinePhase::Writing || phase == LinePhase::Verifying;
}

}  // namespace

void ProgressDisplay::Comparing(const Block& block, std::uint32_t blocks) {
  std::lock_guard lock(m_mutex);
  m_view.phase = LinePhase::Comparing;
  m_view.block = block.index + 1;
  m_view.blocks = blocks;
  Show(false);  // a bar only: the plain lines begin with the update
}

void ProgressDisplay::Begin(std::optional<std::uint32_t> differingBlocks) {
  std::lock_guard lock(m_mutex);
  m_meter.Begin(m_clock.Now(), differingBlocks);
  m_view = ProgressView{};
  m_reached = 0;
  m_bytesWritten = 0;
  m_lastPlainPercent = -1;
}

void ProgressDisplay::SetProgress(int position, const ProgressDetail& detail) {
  std::lock_guard lock(m_mutex);
  // A block that was not passed failed its attempt and is tried again.
  const auto attempt = detail.bytesDone == m_reached ? ProgressMeter::Attempt::Failed
                       : detail.blockRewritten       ? ProgressMeter::Attempt::Rewritten
                                                     : ProgressMeter::Attempt::Equal;
  m_meter.AttemptEnded(m_clock.Now(), attempt, detail.bytesWritten - m_bytesWritten);
  m_reached = detail.bytesDone;
  m_bytesWritten = detail.bytesWritten;
  m_view.percent = position;
  m_view.bytesPerSecond = m_meter.BytesPerSecond();
  m_view.timeLeft = m_meter.TimeLeft();
  Show(position != m_lastPlainPercent);
}

void ProgressDisplay::OnProgress(const ProgressEvent& event) {
  std::lock_guard lock(m_mutex);
  if (event.phase == UpdatePhase::Done) {
    if (m_mode == ProgressMode::Quiet) return;
    m_console.Out(m_prefix + FinalLine(m_meter.BlocksRewritten(), BlockCount(event.imageSize),
                                       m_meter.BytesWritten(), m_meter.Elapsed(m_clock.Now())));
    return;
  }
  const std::optional<LinePhase> phase = LinePhaseOf(event.phase);
  if (!phase) return;
  const bool newStep = *phase != m_view.phase;
  m_view.phase = *phase;
  m_view.blocks = BlockCount(event.imageSize);
  m_view.block = AtBlock(*phase) ? std::optional<std::uint32_t>(event.block + 1) : std::nullopt;
  m_view.attempt = event.probe;
  if (!AtBlock(*phase) || *phase == LinePhase::Verifying) m_view.timeLeft.reset();
  // Plain lines: the programming pass has its percents; each later step gets one line.
  const bool programming = *phase == LinePhase::Comparing || *phase == LinePhase::Writing;
  Show(!programming && (newStep || *phase == LinePhase::Waiting));
}

void ProgressDisplay::OnNoAnswer(const ExchangeNotice& notice) {
  std::lock_guard lock(m_mutex);
  m_view.phase = LinePhase::NotAnswering;
  // The try that follows; after the last one, the last.
  m_view.attempt = notice.attempt < notice.tries ? notice.attempt + 1 : notice.attempt;
  Show(true);
}

void ProgressDisplay::Show(bool plainLine) {
  switch (m_mode) {
    case ProgressMode::Bar:
      m_console.Bar(m_prefix + BarLine(m_view));
      break;
    case ProgressMode::Plain:
      if (!plainLine) break;
      m_console.Out(m_prefix + PlainLine(m_view));
      m_lastPlainPercent = m_view.percent;
      break;
    case ProgressMode::Quiet:
      break;
  }
}

}  // namespace ombrix::cli
