#include "shared/simulated_controllers.h"

#include "shared/sample_firmware.h"
#include "sim/sim_boot_loader.h"

namespace ombrix {

std::vector<std::uint8_t> SimulatedFlash(std::uint32_t size, int index) {
  // Strides 5, 6, 7, 8 with their offsets give each of the 16 a set of blocks of its own; the
  // first differs in blocks 2, 7, 12, ...
  const std::uint32_t stride = 5 + static_cast<std::uint32_t>(index) / 5;
  const std::uint32_t offset = (2 + static_cast<std::uint32_t>(index)) % stride;
  std::vector<std::uint8_t> flash = SampleFirmware(size);
  for (std::uint32_t address = 0; address < size; ++address)
    if (address / sim::kSimBlockSize % stride == offset) flash[address] ^= 0xA5;
  return flash;
}

}  // namespace ombrix
