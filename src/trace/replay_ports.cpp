// Answering the ports' calls from the recording.
#include "trace/replay_ports.h"

#include <algorithm>

#include "trace/tracing_ports.h"

namespace ombrix::trace {
namespace {

// Turns each port call into a TraceEvent with the fields the script matches on, hands it to Take
// and answers from the recorded event that comes back. The list and the backend refer to one
// script, which must outlive both, so their calls advance the same recording. Take may block until
// calls recorded earlier on other threads are taken. When it returns nothing the run has diverged,
// and the methods that return a result report failure.
class ReplayList final : public InterfaceList {
 public:
  explicit ReplayList(ReplayScript& script) : m_script(script) {}

  Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
    described = InterfaceDescription{};
    TraceEvent call = EventOf(EventKind::Interface);
    call.index = index;
    const std::optional<TraceEvent> recorded = m_script.Take(call);
    if (!recorded) return Entry::DetailFailed;  // ends the walk
    // Also passes on the Missing that the script makes up when a walk goes further than the
    // recorded one.
    if (recorded->entry != Entry::Ok) return recorded->entry;
    described.path = recorded->path;
    described.interfaceNumber = recorded->interfaceNumber;
    described.carriesBootReports = recorded->carriesBootReports;
    // Ids are set only as a pair; with one of them absent they stay as the reset above left them.
    if (recorded->vendorId && recorded->productId) described.ids = UsbIds{*recorded->vendorId, *recorded->productId};
    described.location = recorded->location;
    return Entry::Ok;
  }

 private:
  ReplayScript& m_script;
};

}  // namespace

std::unique_ptr<InterfaceList> ReplayBackend::ListInterfaces() {
  const std::optional<TraceEvent> recorded = m_script.Take(EventOf(EventKind::List));
  if (!recorded || !recorded->ok) return nullptr;
  return std::make_unique<ReplayList>(m_script);
}

DeviceHandle ReplayBackend::OpenPath(const std::string& path, HidError& error) {
  TraceEvent call = EventOf(EventKind::Open);
  call.path = path;
  const std::optional<TraceEvent> recorded = m_script.Take(call);
  // The recorded handle is given out as it was, since later calls are matched by it.
  const DeviceHandle handle = recorded ? static_cast<DeviceHandle>(recorded->handle) : kNoDevice;
  // The recording's open failed as it did then; one that is not the recording's finds nothing.
  if (handle == kNoDevice) {
    error = recorded ? recorded->openError : HidError{};
    // A failed open thus never leaves with kind None.
    if (error.kind == HidError::Kind::None) error.kind = HidError::Kind::NotFound;
  }
  return handle;
}

bool ReplayBackend::GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) {
  const std::optional<TraceEvent> recorded = m_script.Take(EventOf(EventKind::Attributes, device));
  if (!recorded || !recorded->ok) return false;
  vendorId = recorded->vendorId.value_or(0);
  productId = recorded->productId.value_or(0);
  return true;
}

// Nothing to answer, yet the call must be taken: left out, it would hold up the calls recorded
// after it.
void ReplayBackend::Close(DeviceHandle device) { m_script.Take(EventOf(EventKind::Close, device)); }

IoStatus ReplayBackend::Write(DeviceHandle device, std::span<const std::uint8_t> report,
                              std::chrono::milliseconds timeout, std::unique_ptr<PendingWrite>& /*pending*/) {
  // Nothing stays in flight in a replay: a write that timed out then has simply ended now.
  TraceEvent call = EventOf(EventKind::Write, device);
  call.report.assign(report.begin(), report.end());
  // The timeout is matched along with the bytes, so the same report sent with 500 ms instead of
  // 3000 diverges.
  call.millis = timeout.count();
  const std::optional<TraceEvent> recorded = m_script.Take(call);
  return recorded ? recorded->io : IoStatus::Gone;
}

void ReplayBackend::DiscardInput(DeviceHandle device) { m_script.Take(EventOf(EventKind::Discard, device)); }

IoStatus ReplayBackend::Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  TraceEvent call = EventOf(EventKind::Read, device);
  call.millis = timeout.count();
  const std::optional<TraceEvent> recorded = m_script.Take(call);
  if (!recorded) return IoStatus::Gone;
  // The buffer is written only on Done. A 64-byte report read into 32 bytes is cut to 32; a larger
  // buffer keeps its old tail.
  if (recorded->io == IoStatus::Done)
    std::copy_n(recorded->report.begin(), std::min(recorded->report.size(), buffer.size()), buffer.begin());
  return recorded->io;
}

}  // namespace ombrix::trace
