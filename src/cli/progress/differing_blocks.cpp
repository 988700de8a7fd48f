/*
 * Counts the blocks that differ by letting CompareBlocks walk the image and call back for each
 * difference.
 */
#include "cli/progress/differing_blocks.h"

namespace ombrix::cli {

std::optional<std::uint32_t> CountDifferingBlocks(UpdateComponents& parts, const UpdateJob& job,
                                                  const std::function<void(const Block&)>& before) {
  FirmwareImage image(job.image);
  FlashCommands commands(parts.link, image, IgnoredDeviceNotices());
  std::uint32_t differing = 0;
  const std::optional<BlockDifference> stopped = CompareBlocks(
      commands, job.device.Get(), job.Header().imageSize,
      [&differing](const Block&) {
        ++differing;
        return true;
      },
      before);
  // A partial count would make the time left too short, so it is dropped.
  if (stopped) return std::nullopt;
  return differing;
}

}  // namespace ombrix::cli
