#pragma once
// The comparison at the start of a flash: how many blocks of the image differ from the
// controller's flash, so the progress line can tell the time left from the blocks still
// differing. It only compares (CRC), like `check`; the update then compares each block again
// itself and decides alone what it rewrites.
#include <cstdint>
#include <functional>
#include <optional>

#include "update/block_walk.h"
#include "update/update_components.h"

namespace ombrix::cli {

// Compares every block of the job's image with the flash of the job's controller, over the
// link of `parts` (whose notices hear of requests left unanswered, as during the update). A
// comparison that fails only leaves the estimate out: it is told to nobody, and the update's
// own comparison of that block tells it. `before` hears of each block before it is compared.
// The number of blocks that differ, or nullopt when a comparison failed.
std::optional<std::uint32_t> CountDifferingBlocks(UpdateComponents& parts, const UpdateJob& job,
                                                  const std::function<void(const Block&)>& before);

}  // namespace ombrix::cli
