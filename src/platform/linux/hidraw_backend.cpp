// The HID port on Linux: hidraw nodes listed, opened non-blocking, their reports read and written.
#include "platform/linux/hidraw_backend.h"

#include <cstring>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/linux/hidraw_enumeration.h"
#include "platform/linux/hidraw_io.h"
#include "platform/linux/write_thread.h"

namespace ombrix {
namespace {

using linux_platform::LookupResult;

// Holds the interfaces as they were when the list was made: GetInterface only reads the vector, so
// an index keeps its meaning while nodes come and go.
class HidrawInterfaceList final : public InterfaceList {
 public:
  explicit HidrawInterfaceList(std::vector<HidrawInterface> interfaces) : m_interfaces(std::move(interfaces)) {}

  // With two interfaces, indexes 0 and 1 give Ok and 2 gives Missing; `described` is cleared then,
  // so a caller that reuses it keeps nothing of the previous entry.
  Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
    if (index >= m_interfaces.size()) {
      described = {};
      return Entry::Missing;
    }
    described = m_interfaces[index].described;
    return Entry::Ok;
  }

 private:
  std::vector<HidrawInterface> m_interfaces;
};

// A handle is a descriptor only when it fits one; anything else was never given out by us.
int FdOf(DeviceHandle device) {
  // The range is checked before the cast, which could turn a wider value such as 4294967299 into
  // descriptor 3.
  return device >= 0 && device <= INT_MAX ? static_cast<int>(device) : -1;
}

// The "not present" codes matter even after a successful lookup, since the node can vanish before
// open() reaches it.
OpenError OpenErrorOf(int systemError) {
  switch (systemError) {
    case EACCES:
    case EPERM: return OpenError::PermissionDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO: return OpenError::NotPresent;
    default: return OpenError::Failed;
  }
}

// Looks the path up first and calls open() only for a listed node. When the lookup refuses,
// `systemError` stays 0 and `ids` empty.
DeviceHandle OpenListed(const std::string& path, OpenError& error, int& systemError, std::optional<UsbIds>& ids) {
  systemError = 0;
  ids.reset();
  HidrawInterface listed;
  switch (linux_platform::FindListedInterface(path, listed)) {
    case LookupResult::NotOurs: error = OpenError::NotListed; return kNoDevice;
    case LookupResult::NotPresent: error = OpenError::NotPresent; return kNoDevice;
    case LookupResult::Found: break;
  }
  // Set before open(), so a failure such as a missing permission can still tell which device it
  // was.
  ids = listed.described.ids;
  int fd = -1;
  do {
    fd = ::open(listed.described.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    systemError = errno;
    error = OpenErrorOf(systemError);
    return kNoDevice;
  }
  error = OpenError::None;
  return fd;
}

}  // namespace

// No hidraw node present gives an empty list, not nullptr.
std::unique_ptr<InterfaceList> HidrawBackend::ListInterfaces() {
  std::optional<std::vector<HidrawInterface>> interfaces = Enumerate();
  if (!interfaces) return nullptr;
  return std::make_unique<HidrawInterfaceList>(std::move(*interfaces));
}

std::optional<std::vector<HidrawInterface>> HidrawBackend::Enumerate() { return linux_platform::EnumerateHidraw(); }

DeviceHandle HidrawBackend::OpenPath(const std::string& path, HidError& failure) {
  OpenError error = OpenError::None;
  int systemError = 0;
  std::optional<UsbIds> ids;
  const DeviceHandle device = OpenListed(path, error, systemError, ids);
  if (device != kNoDevice) return device;
  // NotListed and NotPresent both become NotFound; the other two kinds come only from a failed
  // open().
  failure.kind = error == OpenError::PermissionDenied ? HidError::Kind::AccessDenied
                 : error == OpenError::Failed         ? HidError::Kind::Failed
                                                      : HidError::Kind::NotFound;
  failure.systemCode = systemError;
  // A refusal by the lookup has no errno, so the message is left as the caller passed it.
  if (systemError != 0) failure.message = std::strerror(systemError);
  failure.ids = ids;
  return kNoDevice;
}

bool HidrawBackend::GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) {
  const int fd = FdOf(device);
  if (fd < 0) return false;
  hidraw_devinfo info{};
  if (::ioctl(fd, HIDIOCGRAWINFO, &info) < 0) return false;
  // The kernel declares the ids as signed 16-bit fields; they are USB's unsigned ids.
  vendorId = static_cast<std::uint16_t>(info.vendor);
  // For example, 0xC3A7 arrives as -15449 and the cast brings back 50087.
  productId = static_cast<std::uint16_t>(info.product);
  return true;
}

// A write still running on its own thread is not cut off by this, as it uses a duplicate
// descriptor.
void HidrawBackend::Close(DeviceHandle device) {
  const int fd = FdOf(device);
  if (fd >= 0) ::close(fd);
}

IoStatus HidrawBackend::Write(DeviceHandle device, std::span<const std::uint8_t> report,
                              std::chrono::milliseconds timeout, std::unique_ptr<PendingWrite>& pending) {
  const int fd = FdOf(device);
  if (fd < 0 || report.empty()) return IoStatus::Gone;
  // The held write keeps a descriptor of its own, so closing the handle cannot pull the node
  // from under it; without one to spare, the write is done here.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return linux_platform::WriteHidrawReport(fd, report, timeout);
  // Copied because the write can outlive this call, and with it the caller's buffer.
  const std::vector<std::uint8_t> bytes(report.begin(), report.end());
  // The bound is applied twice: inside, to the wait for the node to become writable; here, to the
  // wait for the thread, since write() itself may block longer.
  return linux_platform::WriteOnOwnThread(
      [copy, bytes, timeout] {
        // The task owns `copy` and closes it only once the write has ended, however late.
        const IoStatus status = linux_platform::WriteHidrawReport(copy, bytes, timeout);
        ::close(copy);
        return status;
      },
      timeout, pending);
}

// A handle that is no descriptor becomes -1, which ReadHidrawReport answers with Gone.
IoStatus HidrawBackend::Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  return linux_platform::ReadHidrawReport(FdOf(device), buffer, timeout);
}

void HidrawBackend::DiscardInput(DeviceHandle device) { linux_platform::DiscardHidrawInput(FdOf(device)); }

}  // namespace ombrix
