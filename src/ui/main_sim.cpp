// update_sim.exe: the dialog with a simulated controller attached in place of the HID stack,
// for trying the dialog and taking its screenshots without hardware. A test build, never
// shipped.
#include "platform/win32/win32_image_file.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"
#include "ui/device_services.h"
#include "ui/update_app.h"

namespace {

// One healthy controller in boot-loader mode among the usual other interfaces, in real time.
struct Simulation {
  Simulation() { hid.AddStandardBus(controller); }
  ombrix::sim::SteadyClock clock;
  ombrix::sim::SimController controller{clock};
  ombrix::sim::SimBackend hid{clock};
  ombrix::Win32ImageFile imageFile;
};

}  // namespace

const DeviceServices& DefaultDeviceServices() {
  static Simulation simulation;
  static const DeviceServices services{simulation.hid, simulation.imageFile, simulation.clock};
  return services;
}

CUpdateApp theApp;
