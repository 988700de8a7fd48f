#pragma once
// A HID backend that passes every call on to another; a stand-in derives from it and overrides
// only what it changes (a device's answer time, what the list tells).
#include "ports/hid_backend.h"

namespace ombrix::testing {

class ForwardingBackend : public HidBackend {
 public:
  explicit ForwardingBackend(HidBackend& inner) : m_inner(inner) {}

  std::unique_ptr<InterfaceList> ListInterfaces() override { return m_inner.ListInterfaces(); }
  DeviceHandle Open(const std::string& path) override { return m_inner.Open(path); }
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override {
    return m_inner.GetAttributes(device, vendorId, productId);
  }
  void Close(DeviceHandle device) override { m_inner.Close(device); }
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override {
    return m_inner.Write(device, report, timeout, pending);
  }
  void DiscardInput(DeviceHandle device) override { m_inner.DiscardInput(device); }
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    return m_inner.Read(device, buffer, timeout);
  }

 private:
  HidBackend& m_inner;
};

}  // namespace ombrix::testing
