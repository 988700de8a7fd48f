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

// The three-line refusal of an image built for another product.
std::string FormatRefusal(std::uint32_t imageProductId, std::uint16_t controllerProductId);

// The confirmation text (one of four formats, by which beta numbers are not 0).
std::string FormatConfirmation(const std::string& imageLabel, const std::string& currentLabel,
                               const FirmwareHeader& header, std::uint32_t deviceVersion);

class FirmwareSelection : public UpdateProcedure {
 public:
  // Needs every port.
  explicit FirmwareSelection(const Ports& ports);

  // The click on the update button. Does nothing while an update runs.
  void OnUsbUpdate();

  // The interface thread's half of a worker's end: allows closing and a new update again and
  // runs DetectDevice.
  void OnUpdateEnded();

  bool IsUpdateRunning() const { return m_updateRunning; }

  std::uint32_t m_deviceVersion = 0;
};

}  // namespace ombrix
