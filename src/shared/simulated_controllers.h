#pragma once
// The simulated controllers every front end starts from (ombrix-update --simulate, the page's
// ?simulate): firmware 2.30 that equals the sample firmware (sample_firmware.h) except in a
// set of blocks that is each controller's own, so a sample image has some blocks to rewrite
// and many to leave alone.
#include <cstdint>
#include <vector>

namespace ombrix {

inline constexpr std::uint32_t kSimulatedVersion = 230;

// The flash the simulated controller number `index` (0: "sim-1") starts with: the sample
// firmware, except in a set of blocks that is its own (every fifth from block 2 for the first;
// other offsets and strides for the others).
std::vector<std::uint8_t> SimulatedFlash(std::uint32_t size, int index = 0);

}  // namespace ombrix
