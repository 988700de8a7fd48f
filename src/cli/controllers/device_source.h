#pragma once
// Where the controllers come from: the hidraw nodes of this machine, or the built-in
// simulated controller (--simulate). Both give the core a HID backend and a clock, and tell
// when devices come and go.
#include <chrono>
#include <string>
#include <vector>

#include "device/device_search.h"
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

};

// What to tell a user whose boot loader interfaces a search could not open: a line for each
// (its path, and why in words), then what to do: for those refused to this user the system's
// way to get access (AccessDeniedAdvice), for those another program holds, to close it. Each
// path once. Empty when `unopened` is.
std::string UnopenedAdvice(const std::vector<UnopenedInterface>& unopened);

// The system's words for an interface it refused this user, and how to get access: on Linux
// the node's permission and the udev rule, on Windows the program that may hold it for itself.
// Defined beside the system's source (linux/hidraw_source.cpp, win32/win32_source.cpp).
std::string AccessDeniedLine(const std::string& path);
std::string AccessDeniedAdvice();

}  // namespace ombrix::cli
