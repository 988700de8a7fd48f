// update.exe: the dialog on the Windows HID stack.
#include "platform/win32/win32_hid_backend.h"
#include "platform/win32/win32_image_file.h"
#include "ui/device_services.h"
#include "ui/update_app.h"
#include "platform/win32/win32_clock.h"

const DeviceServices& DefaultDeviceServices() {
  static ombrix::Win32HidBackend hid;
  static ombrix::Win32ImageFile imageFile;
  static Win32Clock clock;
  static const DeviceServices services{hid, imageFile, clock};
  return services;
}

// The one application object; the entry point runs it.
CUpdateApp theApp;
