// The speed and time left of an update, measured from its progress on the update's clock.
#include "update/progress_meter.h"

namespace ombrix {

void ProgressMeter::Begin(Milliseconds now) {
  *this = ProgressMeter{};
  m_begin = m_lastAttemptEnd = now;
}

void ProgressMeter::Progressed(Milliseconds now, const ProgressDetail& detail) {
  const Attempt attempt = detail.bytesDone == m_reached ? Attempt::Failed
                          : detail.blockRewritten      ? Attempt::Rewritten
                                                       : Attempt::Equal;
  AttemptEnded(now, attempt, detail.bytesWritten - m_workerBytesWritten);
  m_passTime = now - m_begin;
  m_reached = detail.bytesDone;
  m_imageSize = detail.imageSize;
  m_workerBytesWritten = detail.bytesWritten;
}

void ProgressMeter::AttemptEnded(Milliseconds now, Attempt attempt, std::uint32_t bytes) {
  const Milliseconds took = now - m_lastAttemptEnd;
  m_lastAttemptEnd = now;
  if (attempt == Attempt::Equal) return;
  m_writingTime += took;
  if (attempt == Attempt::Rewritten) {
    ++m_blocksRewritten;
    m_bytesWritten += bytes;
  }
}

std::optional<double> ProgressMeter::BytesPerSecond() const {
  if (m_blocksRewritten == 0 || m_writingTime.count() <= 0) return std::nullopt;
  return static_cast<double>(m_bytesWritten) * 1000.0 / static_cast<double>(m_writingTime.count());
}

std::optional<ProgressMeter::Milliseconds> ProgressMeter::TimeLeft() const {
  if (m_reached == 0 || m_blocksRewritten == 0) return std::nullopt;
  const std::uint64_t ahead = m_imageSize > m_reached ? m_imageSize - m_reached : 0;
  return Milliseconds{static_cast<std::int64_t>(static_cast<std::uint64_t>(m_passTime.count()) * ahead / m_reached)};
}

double KibPerSecond(double bytesPerSecond) { return bytesPerSecond / 1024.0; }

std::int64_t WholeSecondsUp(std::chrono::milliseconds duration) {
  // 1001 ms gives 2000 / 1000 = 2, while 1000 ms stays 1.
  return static_cast<std::int64_t>((duration.count() + 999) / 1000);
}

}  // namespace ombrix
