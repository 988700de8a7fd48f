// How many blocks of a job's image differ from the controller's flash, counted before the update.
#include "cli/progress/differing_blocks.h"

namespace ombrix::cli {

std::optional<std::uint32_t> CountDifferingBlocks(UpdateComponents& parts, const UpdateJob& job,
                                                  const std::function<void(const Block&)>& before) {
  FirmwareImage image(job.image);
  std::uint32_t differing = 0;
  // Only a count for the time left: a comparison that failed is the update's to find and tell.
  // Its tries without an answer are news on the progress line, as the update's are.
  ExchangeNotices& tries = parts.link.Notices();
  const std::optional<BlockDifference> stopped = CompareBlocks(
      [&](const Block& block) { return CompareBlockCrc(job.device, image, block.address, block.length, &tries); },
      job.Header().imageSize,
      [&differing](const Block&) {
        ++differing;
        return true;
      },
      before);
  if (stopped) return std::nullopt;
  return differing;
}

}  // namespace ombrix::cli
