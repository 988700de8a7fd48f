// The simulated controllers' first flash: the sample firmware with each one's own blocks changed.
#include "shared/simulated_controllers.h"

#include "shared/sample_firmware.h"
#include "sim/sim_boot_loader.h"

namespace ombrix {

std::vector<std::uint8_t> SimulatedFlash(std::uint32_t size, int index) {
  // Strides 5, 6, 7, 8 with their offsets give each of the first 16 a set of blocks of its own;
  // the first differs in blocks 2, 7, 12, ... The next 16 differ in the block after each of
  // those too.
  const auto lap = static_cast<std::uint32_t>(index) % 16;
  const std::uint32_t stride = 5 + lap / 5;
  const std::uint32_t offset = (2 + lap) % stride;
  const bool pairs = index >= 16;
  std::vector<std::uint8_t> flash = SampleFirmware(size);
  for (std::uint32_t address = 0; address < size; ++address) {
    const std::uint32_t residue = address / sim::kSimBlockSize % stride;
    if (residue == offset || (pairs && residue == (offset + 1) % stride)) flash[address] ^= 0xA5;
  }
  return flash;
}

}  // namespace ombrix
