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

// The three-line refusal of an image built for another product: the refusal, the image's id,
// the controller's id, each in lowercase hexadecimal.
std::string FormatRefusal(std::uint32_t imageProductId, std::uint16_t controllerProductId);

// The confirmation text (one of four formats, by which beta numbers are not 0): versions in
// hundredths shown with two decimals, beta numbers in decimal behind "beta:".
std::string FormatConfirmation(const std::string& imageLabel, const std::string& currentLabel,
                               const FirmwareHeader& header, std::uint32_t deviceVersion);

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

  // The interface thread's half of a worker's end: allows closing and a new update again and
  // runs DetectDevice.
  void OnUpdateEnded();

  bool IsUpdateRunning() const { return m_updateRunning; }

  std::uint32_t m_deviceVersion = 0;
  // Which controller OnUsbUpdate searches for: by default the first one found, as the dialog
  // takes it. Set by a front end that lets the user choose; interface thread only.
  DeviceChoice m_deviceChoice;
  // Where the controller OnUsbUpdate found is plugged in (empty when the backend does not say);
  // the worker's job carries it to the reconnection.
  std::string m_deviceLocation;
};

}  // namespace ombrix
