#pragma once
// The HID backend on Linux: hidraw nodes found through libudev, opened non-blocking, report
// I/O bounded with poll(). Each node is listed under its devnode with the USB interface number,
// ids and location that sysfs tells (see HidrawInterface).
//
// Thread safety: every member may be called from several threads at once (the interface
// thread's detection runs beside the update worker); each call makes its own libudev context.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/hidraw_interface.h"
#include "ports/hid_backend.h"

namespace ombrix {

// Why Open gave out no handle.
enum class OpenError {
  None,              // opened
  NotListed,         // not a path our list gives for a present interface: nothing was opened
  NotPresent,        // the path has our form but its node is not there (unplugged)
  PermissionDenied,  // open() failed with EACCES or EPERM: this user may not use the node
  Failed,            // open() failed otherwise (systemError says how)
};

class HidrawBackend final : public HidBackend {
 public:
  // The hidraw nodes present now, in increasing node number; nullptr when libudev cannot list
  // them. GetInterface(i) describes the i-th (see HidrawInterface) and gives Missing past the
  // end; it never reports AllocationFailed or DetailFailed (everything is read when the list is
  // made).
  std::unique_ptr<InterfaceList> ListInterfaces() override;

  // Everything known of each interface present (its description, node number, name), in the
  // order of ListInterfaces. nullopt when libudev cannot list them.
  static std::optional<std::vector<HidrawInterface>> Enumerate();

 private:
  // Opens a path that ListInterfaces gives for a present interface, and nothing else: the
  // path must be the devnode of a hidraw node present now, so a crafted string can never open
  // another file. O_RDWR | O_NONBLOCK | O_CLOEXEC (and O_NOCTTY: a node is never to
  // become our controlling terminal). The handle is the file descriptor. On failure, errno and
  // its text go into `error`, with the ids sysfs tells of the node when it was found.
  DeviceHandle OpenPath(const std::string& path, HidError& error) override;

  // Vendor and product id of the open node, from HIDIOCGRAWINFO on the descriptor itself,
  // so they belong to the device really opened even if the node number was reused since the
  // list was made. False when the ioctl fails (not a hidraw node, device gone).
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override;

  // Closes the descriptor; kNoDevice is ignored.
  void Close(DeviceHandle device) override;

  // One output report (report id in byte 0), bounded by `timeout`; see WriteHidrawReport.
  // On USB the kernel holds write() until the device takes the report (up to its own 5 s), so
  // the write runs on a thread of its own, on a duplicate of the descriptor: a write not ended
  // within `timeout` is TimedOut and handed to `pending` (see write_thread.h); the report may
  // still reach the device until then.
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override;

  // One input report (report id in byte 0), bounded by `timeout`; see ReadHidrawReport.
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;

  // Reads away the reports queued on the descriptor without waiting; see DiscardHidrawInput.
  void DiscardInput(DeviceHandle device) override;
};

}  // namespace ombrix
