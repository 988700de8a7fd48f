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

// The backend's own token for an open interface; it never leaves the backend and HidDevice.
#include "ports/device_handle.h"

namespace ombrix {

// The numbers are fixed: the page's JavaScript half answers a write or a read with them.
enum class IoStatus : int {
  Done = 0,      // the report went out / arrived within the wait
  TimedOut = 1,  // nothing within the wait; the device may still be there
  Gone = 2,      // the device is no longer there (unplugged, handle invalid, I/O error)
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
  // Whether the interface's collections carry the boot loader's reports (0x81 out, 2 in), for a
  // system that tells the reports but not the interface number (WebHID, much as hidapi gives
  // usage page and usage); nullopt where the system tells the number instead.
  std::optional<bool> carriesBootReports{};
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

class HidBackend;

// Why Open gave out no device: one value for every backend, the system's own code and words
// kept where the system gave them.
struct HidError {
  enum class Kind : std::uint8_t {
    None,          // opened
    NotFound,      // no interface of ours at that path (never listed, or gone since)
    AccessDenied,  // the system refused this user (or this program) the interface
    InUse,         // another program holds the interface and shares it with no one
    Failed,        // the system could not open it otherwise
  };
  Kind kind = Kind::None;
  int systemCode = 0;      // errno, GetLastError(); 0 when the system was not asked
  std::string message{};   // the system's words for systemCode; empty when it gave none
  // The ids of the interface that did not open, where the system tells them all the same
  // (Linux: sysfs; Windows: a query-only open); nullopt when it does not.
  std::optional<UsbIds> ids{};
};

// One open HID interface. Move-only: the value that holds it is its only owner, and closes it
// when it goes (a moved-from value holds nothing). An empty value (default-constructed, moved
// from, closed) sends nothing: its reads and writes end Gone.
//
// Every member may be called on a const value, as on a file: a transfer does not change which
// interface is held. Two threads must not use one value at once. The backend that opened it
// must outlive it (it closes through that backend).
class HidDevice {
 public:
  HidDevice() = default;
  HidDevice(HidDevice&& other) noexcept;
  HidDevice& operator=(HidDevice&& other) noexcept;
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;
  ~HidDevice() { Close(); }

  bool IsOpen() const { return m_backend != nullptr; }
  explicit operator bool() const { return IsOpen(); }

  // The USB vendor and product id, read from the open interface; nullopt when they cannot be
  // read (or the value is empty).
  std::optional<UsbIds> GetAttributes() const;

  // Starts writing one output report and waits at most `timeout` for it to end. Done: the write
  // ended. Otherwise, when the write is still in flight, `pending` receives it (see
  // PendingWrite) and the status is TimedOut; Gone when it failed outright (or the value is
  // empty).
  IoStatus Write(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) const;

  // Throws away the input reports that have reached this interface and not been read, so that
  // the next Read sees only reports that arrive from now on (other open values of the same
  // device keep theirs). Never waits; best effort (see HidBackend::DiscardInput).
  void DiscardInput() const;

  // Reads one input report into `buffer`, waiting at most `timeout`. On TimedOut the read has
  // been cancelled and has ended: nothing is written into `buffer` afterwards. Bytes of
  // `buffer` beyond the report that arrived are left as they were. Gone for an empty value.
  IoStatus Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) const;

  // Closes the interface now; the value is empty afterwards. Every transfer on it has ended by
  // then (a write still in flight belongs to its PendingWrite, which the exchange ends first).
  void Close();

 private:
  friend class HidBackend;
  HidDevice(HidBackend& backend, DeviceHandle handle) : m_backend(&backend), m_handle(handle) {}

  HidBackend* m_backend = nullptr;  // null: empty
  DeviceHandle m_handle = kNoDevice;
};

// What Open gave: the open device, or why there is none.
struct OpenResult {
  HidDevice device{};  // empty when the interface did not open
  HidError error{};    // Kind::None when it did

  bool Opened() const { return device.IsOpen(); }
};

// A HID stack. Front ends and the core see only ListInterfaces and Open; an interface, once
// open, is reached through its HidDevice, which calls the operations below. Every operation
// may be called from several threads at once, each on its own device.
class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // The interfaces present now; nullptr when the set cannot be obtained.
  virtual std::unique_ptr<InterfaceList> ListInterfaces() = 0;

  // Opens a path for reading and writing (overlapped on Windows, non-blocking on Linux): the
  // device, which closes it when it goes, or why not.
  OpenResult Open(const std::string& path);

 protected:
  // The operations behind HidDevice, each with its contract. A backend gives out a handle of its
  // own choosing (never kNoDevice) from OpenPath, and receives it back, and only it, in the
  // others until Close; only HidDevice calls them, so no handle is ever seen above the backend.
  friend class HidDevice;

  // Opens `path`: the handle, or kNoDevice with the reason in `error` (left None on success).
  virtual DeviceHandle OpenPath(const std::string& path, HidError& error) = 0;

  // The USB vendor and product id of an open interface. False when they cannot be read.
  virtual bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) = 0;

  // Closes a handle OpenPath gave out; called once for each. Every transfer on it has ended.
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
