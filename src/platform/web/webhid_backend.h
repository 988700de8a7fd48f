#pragma once
// The HID backend on WebHID. The browser hands the page the devices the user picked (and
// those it kept permission for); the JavaScript half (web/webhid_backend.js, given to the
// module as ombrixPage.hid) holds them, their open state and the input reports that arrived,
// and this half maps them to the port.
//
// - List: every device the page may use now (navigator.hid.getDevices()), in the order the
//   browser gives them. A device's path is the page's number for that device object ("7"); a
//   device that re-enumerates comes back as a new object with a new number. WebHID tells no
//   USB interface number, so none is listed; a device is listed as carrying the boot loader's
//   reports when its HID collections carry output report 0x81 and input report 2, and the
//   core's search passes over the others. The browser tells each device's ids
//   before it is opened; there is no location.
// - Reports: the core's 64-byte output report (0x81 and 63 bytes) goes out as
//   sendReport(0x81, 63 bytes); an inputreport event with report id 2 comes in as 2 and its
//   63 bytes. Each handle queues the answers that arrived since it was opened (32 at most,
//   the oldest dropped, as a HID handle keeps them).
// - Gone: after the device's disconnect event, or once a sendReport has failed, every
//   operation on the handle answers Gone at once.
// - Waits: Write and Read suspend the C++ call (Asyncify) until the browser answers or the
//   wait runs out, so they may only run inside a call the page made asynchronously.
#include "ports/hid_backend.h"

namespace ombrix::web {

// A PendingWrite awaits the end of its sendReport for at most this long. WebHID cannot
// cancel a report on its way; its bytes are the browser's own copy, so nothing of ours is in
// use once the bound has passed.
inline constexpr std::chrono::milliseconds kPendingWriteBound{1000};

// The JavaScript half answers a write or a read with IoStatus's numbers, which the page takes
// from the module (ombrix_page_constants), as it takes kWebHidListedFields.
// Each listed device as this many ints: number, vendor id, product id, boot interface (0/1).
inline constexpr int kWebHidListedFields = 4;

class WebHidBackend final : public HidBackend {
 public:
  std::unique_ptr<InterfaceList> ListInterfaces() override;

 private:
  // Opens a path of ours (anything else is NotFound without asking the browser). Failed also
  // when the browser refuses to open the device (on Linux: no access to the hidraw node); the
  // JavaScript half remembers that for the page's advice.
  DeviceHandle OpenPath(const std::string& path, HidError& error) override;
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override;
  void Close(DeviceHandle device) override;
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override;
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;
  // Empties the handle's queue of input reports; the device's other handles keep theirs.
  void DiscardInput(DeviceHandle device) override;
};

// The device number that a path of ours names; -1 for any other string.
int WebHidDeviceNumber(const std::string& path);

}  // namespace ombrix::web
