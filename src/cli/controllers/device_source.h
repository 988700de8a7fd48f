#pragma once
// Where the controllers come from: the hidraw nodes of this machine, or the built-in
// simulated controller (--simulate). Both give the core a HID backend and a clock, and tell
// when devices come and go.
#include <chrono>
#include <string>
#include <vector>

#include "ports/change_wait.h"
#include "ports/clock.h"
#include "ports/hid_backend.h"

namespace ombrix::cli {

using ombrix::ChangeWait;

class DeviceSource {
 public:
  virtual ~DeviceSource() = default;

  virtual HidBackend& Hid() = 0;
  virtual Clock& Time() = 0;

  // Starts listening for devices that come and go. Call it before the first detection, so
  // that a device arriving in between is not missed.
  virtual void StartWatching() = 0;
  // Waits at most `bound` for a device to come or go (events, no polling).
  virtual ChangeWait WaitForChange(std::chrono::milliseconds bound) = 0;

  // The device nodes of boot loaders that could not be opened for lack of permission since
  // the last call (each once).
  virtual std::vector<std::string> TakeDeniedBootLoaders() = 0;

  // Whether flash compares the blocks before the update, to tell the time left. A replay of
  // the page's report does not: the page compares none, and the replay makes the calls it made.
  virtual bool ComparesBeforeUpdate() const { return true; }
};

// What to tell a user whose boot loader nodes cannot be opened: which nodes, and the three
// ways to get access. Empty when `deniedNodes` is.
std::string AccessAdvice(const std::vector<std::string>& deniedNodes);

}  // namespace ombrix::cli
