#pragma once
// The HID backend port: everything the device link needs of the operating system's HID stack.
// Implemented on SetupAPI/HidD_*/overlapped I/O (Windows), hidraw/libudev (Linux) and by the
// simulated controller.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "ports/device_handle.h"

namespace ombrix {

enum class IoStatus {
  Done,      // the report went out / arrived within the wait
  TimedOut,  // nothing within the wait; the device may still be there
  Gone,      // the device is no longer there (unplugged, handle invalid, I/O error)
};

// A write that had not ended when its wait ran out. The kernel may still read its report
// bytes and write its completion record, so the object owns both. Destroying it cancels the
// write and waits (bounded) for its end; only then is its memory released. If the end never
// comes within the bound, the implementation must leak the memory rather than free it.
class PendingWrite {
 public:
  virtual ~PendingWrite() = default;
};

// USB vendor and product id of an interface.
struct UsbIds {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  friend bool operator==(const UsbIds&, const UsbIds&) = default;
};

// What a list knows of one HID interface without opening it. Each backend fills what its
// system tells; a field it cannot know stays empty, and the search never guesses it.
struct InterfaceDescription {
  // What Open takes, as the system names the interface: "/dev/hidraw3", a SetupAPI device path,
  // the page's number for a WebHID device.
  std::string path{};
  // The USB interface number (bInterfaceNumber) of the interface within its device; nullopt
  // when the backend cannot tell, or the interface is not on USB (Bluetooth, I2C).
  std::optional<std::uint8_t> interfaceNumber{};
  // The USB ids, when the system tells them without opening the interface. Only a hint that
  // may rule an interface out early: the ids read from the open interface decide.
  std::optional<UsbIds> ids{};
  // Where the device is plugged in, as a name that stays the same across its restart and
  // re-enumeration (on Linux the USB port path, "1-3" or "3-1.4.2"): it tells a controller that
  // comes back from another one with the same ids. Printable ASCII, no spaces. Empty when the
  // backend knows none.
  std::string location{};
};

// One snapshot of the HID interfaces present, taken when the list is made. Destroying it
// releases the snapshot.
class InterfaceList {
 public:
  enum class Entry {
    Ok,                // `described` holds the interface
    Missing,           // no interface at this index
    AllocationFailed,  // the detail record could not be allocated
    DetailFailed,      // the detail record could not be read
  };
  virtual ~InterfaceList() = default;
  // Looks up the interface at the index and, when there is one, describes it. On anything but
  // Ok, `described` is left empty.
  virtual Entry GetInterface(std::uint32_t index, InterfaceDescription& described) = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // The interfaces present now; nullptr when the set cannot be obtained.
  virtual std::unique_ptr<InterfaceList> ListInterfaces() = 0;

  // Opens a device path for reading and writing (overlapped on Windows, non-blocking on Linux).
  // Returns kNoDevice when it cannot be opened. The caller owns the handle and must Close it.
  virtual DeviceHandle Open(const std::string& path) = 0;

  // Reads the USB vendor and product id of an open interface. False when they cannot be read.
  virtual bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) = 0;

  // Closes a handle that Open gave out. kNoDevice is ignored.
  virtual void Close(DeviceHandle device) = 0;

  // Starts writing one output report and waits at most `timeout` for it to end.
  // Done: the write ended. Otherwise, when the write is still in flight, `pending` receives
  // it (see PendingWrite) and the status is TimedOut; Gone when it failed outright.
  virtual IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report,
                         std::chrono::milliseconds timeout, std::unique_ptr<PendingWrite>& pending) = 0;

  // Throws away the input reports that have reached this handle and not been read, so that
  // the next Read sees only reports that arrive from now on. Other handles of the same device
  // keep theirs. Returns without waiting for anything; bounded even against a device that keeps
  // sending. Best effort: a handle that cannot be flushed (gone, or a driver without the
  // operation) is left as it is, and the exchange that follows finds out by itself.
  virtual void DiscardInput(DeviceHandle device) = 0;

  // Reads one input report into `buffer`, waiting at most `timeout`. On TimedOut the read
  // has been cancelled and has ended: nothing is written into `buffer` afterwards.
  // Bytes of `buffer` beyond the report that arrived are left as they were.
  virtual IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer,
                        std::chrono::milliseconds timeout) = 0;
};

}  // namespace ombrix
