#pragma once
// The update button's handler: choose an image, read its header, check it against the attached
// controller, confirm, and hand over to the worker.
#include <cstdint>
#include <string>

#include "update/update_worker.h"

namespace ombrix {

inline constexpr std::size_t kFolderBufferChars = 256;
inline constexpr char kFilterPattern[] = "(*.dat)|*.dat||";
inline constexpr char kCancelDebugLine[] = "MessageBox == IDCANCEL\n";

class FirmwareSelection : public UpdateProcedure {
 public:
  // Needs every port.
  explicit FirmwareSelection(const Ports& ports);

  // The click on the update button. Does nothing while an update runs. Otherwise, on the
  // interface thread: hides the done label, lets the user choose an image (stops when none is
  // chosen), stores its path in m_firmwarePath and reads its header. Stops silently when the
  // file cannot be opened; refuses with text 17 a file shorter than its header plus imageSize
  // or that fails to read, and keeps m_header as it was. Shows text 11 and stops when no
  // controller is found; refuses an image for another product (FormatRefusal). Reads
  // m_deviceVersion, asks for confirmation (caption text 6, OK/Cancel; Cancel writes
  // kCancelDebugLine to the debugger output). On OK marks the update running, hands the handle
  // to ports.worker, disables the button and starts the worker; if no worker starts, closes the
  // handle, shows " update error  \n" and runs DetectDevice. Every handle it opened and did not
  // hand over is closed when it returns. Waits for every box it shows.
  void OnUsbUpdate();

  // OnUsbUpdate, returning how the click ended: Started (the worker runs and reports its own
  // outcome), or why it stopped, with the chosen path, the header, both product ids and the
  // controller's version as far as it got.
  PreflightOutcome CheckAndStart();

  // The interface thread's half of a worker's end: allows closing and a new update again and
  // runs DetectDevice.
  void OnUpdateEnded();

  bool IsUpdateRunning() const { return m_updateRunning; }

  std::uint32_t m_deviceVersion = 0;
};

}  // namespace ombrix
