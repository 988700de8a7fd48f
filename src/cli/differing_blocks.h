#pragma once
// The comparison at the start of a flash: how many blocks of the image differ from the
// controller's flash, so the progress line can tell the time left from the blocks still
// differing. It only compares (CRC), like `check`; the update then compares each block again
// itself and decides alone what it rewrites.
#include <cstdint>
#include <functional>
#include <optional>

#include "device/flash_commands.h"
#include "update/block_walk.h"
#include "update/update_components.h"

namespace ombrix::cli {

// Compares every block of an image of `imageSize` bytes on `device` with the image of
// `parts`, without boxes (a comparison that fails only leaves the estimate out). `notices`
// hears of requests left unanswered, as during the update; `before` of each block before it
// is compared. The number of blocks that differ, or nullopt when a comparison failed.
std::optional<std::uint32_t> CountDifferingBlocks(UpdateComponents& parts, DeviceHandle device, std::uint32_t imageSize,
                                                  ExchangeNotices& notices,
                                                  const std::function<void(const Block&)>& before);

}  // namespace ombrix::cli
