#pragma once
// Whether an update runs, and the detection that respects it. Interface thread only.
#include "device/device_detection.h"
#include "ports/dialog_controls.h"

namespace ombrix {

class UpdateSession {
 public:
  UpdateSession(DeviceDetection& detection, DialogControls& controls) : m_detection(detection), m_controls(controls) {}

  // While an update runs it touches no device and keeps the button disabled: a second open device
  // and a product id exchange beside the worker's commands could take its answers. Otherwise
  // the button is enabled when the detection finds a supported controller, and disabled when not.
  // Returns what the detection found (nothing while an update runs); the dialog shows no more
  // than the button, the page tells what could not be opened.
  Detection DetectDevice();

  bool IsUpdateRunning() const { return m_updateRunning; }
  // Set when a worker is about to be handed a controller, before it exists, so no detection or
  // click in between can slip in.
  void MarkRunning() { m_updateRunning = true; }
  // The worker could not be started after all.
  void MarkNotRunning() { m_updateRunning = false; }
  // The interface thread's half of a worker's end: a new update is allowed again, and the
  // button is set by a fresh detection.
  void OnUpdateEnded();

 private:
  DeviceDetection& m_detection;
  DialogControls& m_controls;
  bool m_updateRunning = false;
};

}  // namespace ombrix
