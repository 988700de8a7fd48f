// The progress line's view, followed from one worker's reports, and the figures of its final line.
#include "cli/progress/line_tracker.h"

namespace ombrix::cli {
namespace {

bool AtBlock(UpdatePhase phase) {
  return phase == UpdatePhase::Comparing || phase == UpdatePhase::Writing || phase == UpdatePhase::Verifying;
}

}  // namespace

std::optional<UpdatePhase> ShownPhase(UpdatePhase phase) {
  switch (phase) {
    case UpdatePhase::Erasing:
    case UpdatePhase::Writing: return UpdatePhase::Writing;
    case UpdatePhase::Ending:
    case UpdatePhase::Restarting: return UpdatePhase::Restarting;
    case UpdatePhase::Comparing:
    case UpdatePhase::Verifying:
    case UpdatePhase::WaitingForController:
    case UpdatePhase::CheckingVersion: return phase;
    case UpdatePhase::Beginning:
    case UpdatePhase::Done: return std::nullopt;
  }
  return std::nullopt;
}

void ProgressTracker::Begin() {
  m_meter.Begin(m_clock.Now());
  m_view = ProgressView{};
  m_lastLinePercent = -1;
  m_ended = false;
  m_flashChanged = false;
}

bool ProgressTracker::SetProgress(int position, const ProgressDetail& detail) {
  m_meter.Progressed(m_clock.Now(), detail);
  m_view.percent = position;
  m_view.bytesPerSecond = m_meter.BytesPerSecond();
  m_view.timeLeft = m_meter.TimeLeft();
  const bool newPercent = position != m_lastLinePercent;
  m_lastLinePercent = position;
  return newPercent;
}

bool ProgressTracker::OnProgress(const ProgressEvent& event) {
  if (event.phase == UpdatePhase::Done) {
    m_view.blocks = BlockCount(event.imageSize);
    m_ended = true;
    return false;
  }
  if (event.phase == UpdatePhase::Erasing) m_flashChanged = true;
  const std::optional<UpdatePhase> phase = ShownPhase(event.phase);
  if (!phase) return false;
  // A step after a request left unanswered is a new one on the line, as is any other step.
  const bool newStep = *phase != m_view.phase || m_view.notAnswering;
  m_view.phase = *phase;
  m_view.notAnswering = false;
  m_view.blocks = BlockCount(event.imageSize);
  m_view.block = AtBlock(*phase) ? std::optional<std::uint32_t>(event.block + 1) : std::nullopt;
  m_view.attempt = m_probe = event.probe;
  m_view.probes = event.probes;
  // Once a block was erased the flash holds no whole firmware until the pass is over.
  m_view.doNotUnplug = *phase == UpdatePhase::Writing || *phase == UpdatePhase::Restarting ||
                       (*phase == UpdatePhase::Comparing && m_flashChanged);
  if (!AtBlock(*phase) || *phase == UpdatePhase::Verifying) m_view.timeLeft.reset();
  // The programming pass has its percents; each later step gets a line.
  const bool programming = *phase == UpdatePhase::Comparing || *phase == UpdatePhase::Writing;
  return !programming && (newStep || *phase == UpdatePhase::WaitingForController);
}

bool ProgressTracker::OnNoAnswer(const ExchangeNotice& notice) {
  m_view.notAnswering = true;
  m_view.attempt = notice.attempt;
  m_view.tries = notice.tries;
  return true;
}

bool ProgressTracker::OnAnswered() {
  if (!m_view.notAnswering) return false;
  // The step goes on; what the line showed of it before the silence comes back.
  m_view.notAnswering = false;
  m_view.attempt = m_probe;
  m_view.tries = 0;
  return true;
}

std::string ProgressTracker::Final() const {
  return FinalLine(m_meter.BlocksRewritten(), m_view.blocks, m_meter.BytesWritten(), m_meter.Elapsed(m_clock.Now()));
}

}  // namespace ombrix::cli
