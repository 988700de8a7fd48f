#pragma once
// Is a supported boot loader attached? Sets the update button by the answer.
#include "device/device_link.h"
#include "ports/dialog_controls.h"

namespace ombrix {

class DeviceDetection {
 public:
  // Both must outlive the detection.
  DeviceDetection(DeviceLink& link, DialogControls& controls) : m_link(link), m_controls(controls) {}

  // Probes each of g_bootProductIds in order: FindDevice, then GetDevicePid on the handle, then
  // closes it. True at the first that answers 0xC3BE (the later ones are not probed).
  bool SupportedControllerAttached();

  // Enables the button when SupportedControllerAttached, disables it otherwise. Whether an
  // update runs is the update layer's to know: it calls this only while none does.
  void DetectDevice();

 private:
  DeviceLink& m_link;
  DialogControls& m_controls;
};

}  // namespace ombrix
