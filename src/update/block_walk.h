#pragma once
// The block walk: an image of imageSize bytes is compared, programmed and verified in blocks
// of 4096 bytes from flash address 0, the last one holding what remains. The update's passes
// and ombrix-update's check all walk it here.
#include <cstdint>
#include <functional>
#include <optional>

#include "device/flash_commands.h"

namespace ombrix {

inline constexpr std::uint32_t kBlockSize = 4096;

struct Block {
  std::uint32_t index = 0;    // from 0
  std::uint32_t address = 0;  // flash address
  std::uint16_t length = 0;   // 4096, or less for the last block
};

// Blocks of an image of `imageSize` bytes (0 for an empty one).
std::uint32_t BlockCount(std::uint32_t imageSize);

// The block that starts at `address` (below imageSize).
Block BlockAt(std::uint32_t address, std::uint32_t imageSize);

// Calls `visit` for each block in address order until it returns false. True when every
// block was visited and accepted.
bool WalkBlocks(std::uint32_t imageSize, const std::function<bool(const Block&)>& visit);

// A block whose comparison did not find it equal to the image.
struct BlockDifference {
  Block block;
  BlockResult result;  // Mismatch, ExchangeFailed (told to the notices) or ImageUnreadable
};

// Compares every block with the controller's flash by CRC, in order (CompareBlockCrc). Calls
// `onMismatch` for each block that differs and goes on while it returns true. Stops at the
// first comparison that failed otherwise (no answer, image unreadable) or at a mismatch that
// `onMismatch` refused. The difference it stopped at, or nullopt when every block was compared.
// `before` (optional) hears of each block before it is compared.
std::optional<BlockDifference> CompareBlocks(FlashCommands& commands, const HidDevice& device, std::uint32_t imageSize,
                                             const std::function<bool(const Block&)>& onMismatch,
                                             const std::function<void(const Block&)>& before = {});
// The same walk with each block compared by `compare` (CompareBlockCrc without notices, say).
std::optional<BlockDifference> CompareBlocks(const std::function<BlockResult(const Block&)>& compare,
                                             std::uint32_t imageSize,
                                             const std::function<bool(const Block&)>& onMismatch,
                                             const std::function<void(const Block&)>& before = {});

}  // namespace ombrix
