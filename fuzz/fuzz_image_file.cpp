// The image file is whatever the user picked: any bytes at all. Runs the update button's
// handler over it against the simulated controller and, when the handler confirms, the whole
// update. Nothing may crash, read out of bounds or run without end, and no handle may be left
// open.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"
#include "support/fake_ports.h"
#include "update/firmware_selection.h"
#include "support/memory_image_file.h"

using namespace ombrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::VirtualClock clock;
  sim::SimConfig config;
  config.flashSize = 64 * 1024;
  sim::SimController controller(clock, config);
  sim::SimBackend backend(clock);
  backend.AddStandardBus(controller);

  testing::MemoryImageFile imageFile;
  imageFile.Store("/fuzz/image.dat", std::vector<std::uint8_t>(data, data + size));
  testing::FakeInterfaceSide side;
  side.chooser.choice = "/fuzz/image.dat";
  UpdateComponents parts(side.PortsFor(backend, imageFile, clock));
  FirmwareSelection selection(parts, side.chooser, side.worker);
  side.worker.start = [&parts](UpdateJob job) { parts.UpdateWorker(std::move(job)); };
  parts.session.DetectDevice();
  selection.OnUsbUpdate();
  if (side.worker.starts > 0) parts.session.OnUpdateEnded();
  if (backend.OpenHandleCount() != 0) std::abort();
  return 0;
}
