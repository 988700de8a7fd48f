// The page's simulated controller and bus, set up as the command line's, and its sample image.
#include "web/page_simulator.h"

#include <cstring>

#include "shared/sample_firmware.h"
#include "shared/simulated_controllers.h"

namespace ombrix::web {

sim::SimConfig PageSimConfig() {
  sim::SimConfig config;
  config.version = kSimulatedVersion;
  // As quick as ombrix-update's: a few seconds for the sample image, and the bar still moves.
  config.answerDelay = std::chrono::milliseconds{4};
  config.restartDelay = std::chrono::milliseconds{800};
  return config;
}

void LoadSimulatedFirmware(sim::SimController& controller) {
  controller.SetFlash(0, SimulatedFlash(controller.Config().flashSize));
}

PageSimulator::PageSimulator(Clock& clock) : m_controller(clock, PageSimConfig()), m_backend(clock) {
  LoadSimulatedFirmware(m_controller);
  m_backend.AddStandardBus(m_controller);
}

std::vector<std::uint8_t> SampleImageFile() {
  const FirmwareHeader header =
      MakeSampleHeader(kSampleImageVersion, 0, kSampleImageSize, kSampleProductId);
  // The header is copied as raw bytes, so the file starts with the struct's own memory layout; its
  // imageSize then sets the payload's length.
  std::vector<std::uint8_t> file(sizeof header);
  std::memcpy(file.data(), &header, sizeof header);
  const std::vector<std::uint8_t> payload = SampleFirmware(header.imageSize);
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

}  // namespace ombrix::web
