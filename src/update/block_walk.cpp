// The image's 4096-byte blocks: their count and extents, the walk over them, their comparison.
#include "update/block_walk.h"

#include <algorithm>

namespace ombrix {

// The sum is widened to 64 bits because adding 4095 to a size near 4 GiB would wrap in 32 bits and
// give a count near 0. Rounds up: 0 bytes give 0 blocks, 4096 give 1, 4097 give 2.
std::uint32_t BlockCount(std::uint32_t imageSize) {
  return static_cast<std::uint32_t>((std::uint64_t{imageSize} + kBlockSize - 1) / kBlockSize);
}

// For a 10000-byte image, address 8192 gives index 2 and length 1808. An address past the end
// would wrap the unsigned subtraction and yield a full block.
Block BlockAt(std::uint32_t address, std::uint32_t imageSize) {
  return {address / kBlockSize, address, static_cast<std::uint16_t>(std::min(kBlockSize, imageSize - address))};
}

bool WalkBlocks(std::uint32_t imageSize, const std::function<bool(const Block&)>& visit) {
  for (std::uint32_t address = 0; address < imageSize;) {
    const Block block = BlockAt(address, imageSize);
    if (!visit(block)) return false;
    // The last length is exactly what remains, so the address lands on imageSize and cannot wrap.
    address += block.length;
  }
  return true;
}

std::optional<BlockDifference> CompareBlocks(FlashCommands& commands, const HidDevice& device, std::uint32_t imageSize,
                                             const std::function<bool(const Block&)>& onMismatch,
                                             const std::function<void(const Block&)>& before) {
  return CompareBlocks(
      [&commands, &device](const Block& block) { return commands.CompareBlockCrc(device, block.address, block.length); },
      imageSize, onMismatch, before);
}

std::optional<BlockDifference> CompareBlocks(const std::function<BlockResult(const Block&)>& compare,
                                             std::uint32_t imageSize,
                                             const std::function<bool(const Block&)>& onMismatch,
                                             const std::function<void(const Block&)>& before) {
  std::optional<BlockDifference> stopped;
  // The walk's own result is dropped, since `stopped` already tells whether and where it ended
  // early.
  WalkBlocks(imageSize, [&](const Block& block) {
    if (before) before(block);
    const BlockResult compared = compare(block);
    if (compared.Done()) return true;
    // Only a real mismatch is offered to onMismatch, which must be callable; any other failure
    // stops the walk.
    if (compared.kind == BlockEnd::Mismatch && onMismatch(block)) return true;
    stopped = BlockDifference{block, compared};
    return false;
  });
  return stopped;
}

}  // namespace ombrix
