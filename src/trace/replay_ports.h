#pragma once
// The replay's ports: a HID backend and a clock that answer from a trace (ReplayScript). The
// backend gives out the handles the recording had, lists the interfaces it listed, and answers
// each read with the report that arrived then; the clock's time is the trace's. A call that
// differs from the recording is answered as a device that is gone, so the run ends soon and
// the divergence tells why.
#include "ports/clock.h"
#include "ports/hid_backend.h"
#include "trace/replay_script.h"

namespace ombrix::trace {

class ReplayBackend final : public HidBackend {
 public:
  explicit ReplayBackend(ReplayScript& script) : m_script(script) {}

  std::unique_ptr<InterfaceList> ListInterfaces() override;

 protected:
  DeviceHandle OpenPath(const std::string& path, HidError& error) override;
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override;
  void Close(DeviceHandle device) override;
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override;
  void DiscardInput(DeviceHandle device) override;
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;

 private:
  ReplayScript& m_script;
};

class ReplayClock final : public Clock {
 public:
  explicit ReplayClock(ReplayScript& script) : m_script(script) {}
  std::chrono::milliseconds Now() override { return m_script.Now(); }
  void Sleep(std::chrono::milliseconds duration) override { m_script.Sleep(duration); }

 private:
  ReplayScript& m_script;
};

}  // namespace ombrix::trace
