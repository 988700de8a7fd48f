#pragma once
// A HID backend that passes every call on to another: the base of a decorator of the port (the
// trace's recorder, a test's stand-in), which overrides only what it adds or changes. Each
// interface it opens is a device of the inner backend, kept under a handle of its own (1, 2, ...
// in the order of the opens) until it is closed.
#include <map>
#include <mutex>

#include "ports/hid_backend.h"

namespace ombrix {

class ForwardingBackend : public HidBackend {
 public:
  explicit ForwardingBackend(HidBackend& inner) : m_inner(inner) {}

  std::unique_ptr<InterfaceList> ListInterfaces() override { return m_inner.ListInterfaces(); }

 protected:
  DeviceHandle OpenPath(const std::string& path, HidError& error) override {
    OpenResult opened = m_inner.Open(path);
    if (!opened.Opened()) {
      error = std::move(opened.error);
      return kNoDevice;
    }
    std::lock_guard lock(m_mutex);
    const DeviceHandle handle = m_nextHandle++;
    m_devices.emplace(handle, std::move(opened.device));
    return handle;
  }
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override {
    const std::optional<UsbIds> ids = Inner(device).GetAttributes();
    if (!ids) return false;
    vendorId = ids->vendorId;
    productId = ids->productId;
    return true;
  }
  void Close(DeviceHandle device) override {
    std::lock_guard lock(m_mutex);
    m_devices.erase(device);
  }
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override {
    return Inner(device).Write(report, timeout, pending);
  }
  void DiscardInput(DeviceHandle device) override { Inner(device).DiscardInput(); }
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    return Inner(device).Read(buffer, timeout);
  }

 private:
  // The inner device behind a handle; it stays where it is until its own Close, which comes
  // after every transfer on it.
  const HidDevice& Inner(DeviceHandle device) {
    std::lock_guard lock(m_mutex);
    return m_devices.at(device);
  }

  HidBackend& m_inner;
  std::mutex m_mutex;
  std::map<DeviceHandle, HidDevice> m_devices;
  DeviceHandle m_nextHandle = 1;
};

}  // namespace ombrix
