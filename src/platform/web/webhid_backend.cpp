// The HID port on WebHID: listing, opening and report I/O through the page's JavaScript half.
#include "platform/web/webhid_backend.h"

#include <emscripten.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "device/device_ids.h"
#include "device/reports.h"

namespace ombrix::web {
namespace {

// capacity counts devices, not ints. HEAP32 counts in 4-byte elements, so entries at address 4096
// with index 5 writes element 1029, the second device's vendor id.
EM_ASYNC_JS(int, ombrix_hid_list, (int* entries, int capacity), {
  return await Module.ombrixPage.hid.list((index, value) => { HEAP32[(entries >> 2) + index] = value; },
                                          capacity);
});
EM_ASYNC_JS(int, ombrix_hid_open, (int deviceNumber), {
  return await Module.ombrixPage.hid.open(deviceNumber);
});
EM_JS(int, ombrix_hid_attributes, (int handle, int* ids), {
  const found = Module.ombrixPage.hid.attributes(handle);
  if (!found) return 0;
  HEAP32[ids >> 2] = found.vendorId;
  HEAP32[(ids >> 2) + 1] = found.productId;
  return 1;
});
EM_ASYNC_JS(void, ombrix_hid_close, (int handle), {
  await Module.ombrixPage.hid.close(handle);
});
EM_ASYNC_JS(int, ombrix_hid_write,
            (int handle, const unsigned char* report, int length, double timeout, int* pending), {
  // A view, not a copy: sendReport copies the bytes as it is called, before anything waits.
  const result = await Module.ombrixPage.hid.write(handle, HEAPU8.subarray(report, report + length), timeout);
  HEAP32[pending >> 2] = result.pending || 0;
  return result.status;
});
EM_ASYNC_JS(void, ombrix_hid_settle, (int pending, double bound), {
  await Module.ombrixPage.hid.settle(pending, bound);
});
// subarray cuts a report longer than the buffer; without it, set would write past the buffer's
// end.
EM_ASYNC_JS(int, ombrix_hid_read, (int handle, unsigned char* buffer, int length, double timeout), {
  const result = await Module.ombrixPage.hid.read(handle, timeout);
  if (result.bytes) HEAPU8.set(result.bytes.subarray(0, length), buffer);
  return result.status;
});

// An answer that has arrived already is taken by a plain call, without unwinding the
// update's stack for a wait that would end at once: 1 taken, 0 none there.
EM_JS(int, ombrix_hid_take, (int handle, unsigned char* buffer, int length), {
  const bytes = Module.ombrixPage.hid.take(handle);
  if (!bytes) return 0;
  HEAPU8.set(bytes.subarray(0, length), buffer);
  return 1;
});

EM_JS(void, ombrix_hid_discard, (int handle), {
  Module.ombrixPage.hid.discard(handle);
});

IoStatus ToStatus(int status) {
  // Anything but the numbers the page was given counts as a device gone.
  for (const IoStatus known : {IoStatus::Done, IoStatus::TimedOut})
    if (status == static_cast<int>(known)) return known;
  return IoStatus::Gone;
}

// Holds a snapshot taken when the list was made, so a device that comes or goes meanwhile does not
// shift the indices the core is walking.
class Listed final : public InterfaceList {
 public:
  explicit Listed(std::vector<InterfaceDescription> devices) : m_devices(std::move(devices)) {}
  Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
    if (index >= m_devices.size()) {
      described = {};
      return Entry::Missing;
    }
    described = m_devices[index];
    return Entry::Ok;
  }

 private:
  std::vector<InterfaceDescription> m_devices;
};

// Destroying it suspends the C++ stack until settle returns, so it too may only happen inside a
// call the page made asynchronously.
class PendingSend final : public PendingWrite {
 public:
  explicit PendingSend(int id) : m_id(id) {}
  ~PendingSend() override { ombrix_hid_settle(m_id, static_cast<double>(kPendingWriteBound.count())); }

 private:
  int m_id;
};

}  // namespace

int WebHidDeviceNumber(const std::string& path) {
  int number = -1;
  const char* first = path.data();
  const char* last = path.data() + path.size();
  // Digits only, as ListInterfaces writes them: no sign, no leading zero.
  if (path.empty() || path.front() == '0') return -1;
  // from_chars accepts a minus and stops at the first non-digit: "-7" fails on number < 1, "7a" on
  // end != last, and a number too large for int on the error.
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc{} || end != last || number < 1) return -1;
  return number;
}

std::unique_ptr<InterfaceList> WebHidBackend::ListInterfaces() {
  // The core looks at no more indices than this, so neither do we.
  std::vector<int> entries(kMaxInterfaceIndex * kWebHidListedFields);
  const int listed = ombrix_hid_list(entries.data(), static_cast<int>(kMaxInterfaceIndex));
  if (listed < 0) return nullptr;
  std::vector<InterfaceDescription> devices;
  for (int i = 0; i < listed && i < static_cast<int>(kMaxInterfaceIndex); ++i) {
    const int* entry = &entries[static_cast<std::size_t>(i * kWebHidListedFields)];
    InterfaceDescription& device = devices.emplace_back();
    device.path = std::to_string(entry[0]);
    device.ids = UsbIds{static_cast<std::uint16_t>(entry[1]), static_cast<std::uint16_t>(entry[2])};
    // The browser tells the collections and their reports, not the USB interface number.
    device.carriesBootReports = entry[3] != 0;
  }
  return std::make_unique<Listed>(std::move(devices));
}

DeviceHandle WebHidBackend::OpenPath(const std::string& path, HidError& error) {
  const int number = WebHidDeviceNumber(path);
  if (number < 0) {
    error.kind = HidError::Kind::NotFound;
    return kNoDevice;
  }
  const int handle = ombrix_hid_open(number);
  if (handle > 0) return DeviceHandle{handle};
  // The browser says no more than that it did not open it.
  error.kind = HidError::Kind::Failed;
  return kNoDevice;
}

bool WebHidBackend::GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) {
  if (device == kNoDevice) return false;
  // The ids land in a local array first, so the caller's variables keep their values on failure.
  std::array<int, 2> ids{};
  if (!ombrix_hid_attributes(static_cast<int>(device), ids.data())) return false;
  vendorId = static_cast<std::uint16_t>(ids[0]);
  productId = static_cast<std::uint16_t>(ids[1]);
  return true;
}

void WebHidBackend::Close(DeviceHandle device) {
  if (device != kNoDevice) ombrix_hid_close(static_cast<int>(device));
}

IoStatus WebHidBackend::Write(DeviceHandle device, std::span<const std::uint8_t> report,
                              std::chrono::milliseconds timeout, std::unique_ptr<PendingWrite>& pending) {
  if (device == kNoDevice) return IoStatus::Gone;
  int pendingId = 0;
  const int status = ombrix_hid_write(static_cast<int>(device), report.data(), static_cast<int>(report.size()),
                                      static_cast<double>(timeout.count()), &pendingId);
  // Does not depend on the status: the caller gets ownership whenever the page names a send still
  // under way, and otherwise pending is left as it was.
  if (pendingId > 0) pending = std::make_unique<PendingSend>(pendingId);
  return ToStatus(status);
}

IoStatus WebHidBackend::Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  if (device == kNoDevice) return IoStatus::Gone;
  // A report already queued is returned whatever the timeout; only an empty queue leads on to the
  // read that suspends.
  if (ombrix_hid_take(static_cast<int>(device), buffer.data(), static_cast<int>(buffer.size())) == 1) {
    return IoStatus::Done;
  }
  return ToStatus(ombrix_hid_read(static_cast<int>(device), buffer.data(), static_cast<int>(buffer.size()),
                                  static_cast<double>(timeout.count())));
}

void WebHidBackend::DiscardInput(DeviceHandle device) {
  if (device != kNoDevice) ombrix_hid_discard(static_cast<int>(device));
}

}  // namespace ombrix::web
