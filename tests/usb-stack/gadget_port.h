#pragma once
// The device side of one configfs USB gadget: its /dev/hidgN node, which carries the boot
// loader's reports, and its UDC, whose binding is the controller being plugged in. Both belong
// to the test VM's kernel; nothing here runs on a real controller.
#include <cstdint>
#include <optional>
#include <string>

#include "device/reports.h"

namespace ombrix::usb_stack {

class GadgetPort {
 public:
  // `gadget`: the gadget's configfs folder; `udc`: the UDC it binds to (dummy_udc.N); `node`:
  // the hidg node of its boot loader function.
  GadgetPort(std::string gadget, std::string udc, std::string node);
  ~GadgetPort();
  GadgetPort(const GadgetPort&) = delete;
  GadgetPort& operator=(const GadgetPort&) = delete;

  // Sets the product id it enumerates with (only while unplugged), binds the UDC and opens the
  // node once it is there again (it comes back with each binding), within 10 s. False, with
  // the reason in `error`, when any step fails.
  bool Plug(std::uint16_t productId, std::string& error);
  // Closes the node and unbinds the UDC: the host sees the device leave.
  bool Unplug(std::string& error);
  bool Plugged() const { return m_fd >= 0; }

  // Waits at most `timeoutMs` for an output report from the host or for room to send one
  // (when `wantWrite`). Returns the report when one came; `writable` tells the room.
  // `length` receives the bytes the host actually wrote.
  std::optional<Report> Poll(int timeoutMs, bool wantWrite, bool& writable, std::size_t& length);
  // Sends one input report. False when the gadget has no room now (or is gone).
  bool Send(const Report& report);

 private:
  bool WriteAttribute(const std::string& name, const std::string& value, std::string& error);
  std::string m_gadget;
  std::string m_udc;
  std::string m_node;
  int m_fd = -1;
};

}  // namespace ombrix::usb_stack
