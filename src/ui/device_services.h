#pragma once
// The device side the dialog works with: the HID stack, the image file and the clock. Each
// program supplies its own: update.exe the Windows HID stack, update_sim.exe a simulated
// controller, the tests whatever they need.
#include "ports/clock.h"
#include "ports/hid_backend.h"
#include "ports/image_file.h"

struct DeviceServices {
  ombrix::HidBackend& hid;
  ombrix::ImageFile& imageFile;
  ombrix::Clock& clock;
};

// The program's own device side (main_win32.cpp, main_sim.cpp). The objects live for the
// whole process.
const DeviceServices& DefaultDeviceServices();
