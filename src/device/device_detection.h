#pragma once
// Is a supported boot loader attached? Sets the update button by the answer, at start-up and
// on every device change.
#include <cstdint>

#include "device/flash_commands.h"

namespace ombrix {

// Low 16 bits of the WM_DEVICECHANGE event types that run a detection.
inline constexpr std::uint32_t kDbtDevNodesChanged = 0x0007;
inline constexpr std::uint32_t kDbtDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDbtDeviceRemoveComplete = 0x8004;

class DeviceDetection : public FlashCommands {
 public:
  // Needs ports.controls as well.
  explicit DeviceDetection(const Ports& ports);

  // Probes each of g_bootProductIds in order: FindDevice, then GetDevicePid on the handle, then
  // closes it. Enables the button at the first that answers 0xC3BE; disables it when none does.
  // While an update runs it touches no device and keeps the button disabled.
  void DetectDevice();

  // The WM_DEVICECHANGE handler: runs DetectDevice for event types (low 16 bits) 7, 0x8000 and
  // 0x8004; ignores every other. Always true.
  bool OnDeviceChange(std::uint32_t eventType, std::uintptr_t eventData);

 protected:
  // Set on the interface thread when a worker is handed a controller, cleared there when the
  // worker has told it that it ended. Only the interface thread reads or writes it.
  bool m_updateRunning = false;
};

}  // namespace ombrix
