#include "sim/sim_backend.h"

#include <algorithm>
#include <cstdio>

#include "device/device_ids.h"

namespace ombrix::sim {

using std::chrono::milliseconds;

namespace {

// The longest a wait sleeps at once, so an answer caused by another thread is noticed soon.
constexpr milliseconds kWaitSlice{20};

}  // namespace

// The snapshot ListInterfaces hands out.
class SimBackend::List final : public InterfaceList {
 public:
  struct Listed {
    std::string path;
    std::string location;
  };
  List(SimBackend& backend, std::vector<Listed> listed, std::set<std::uint32_t> failAllocation,
       std::set<std::uint32_t> failDetail)
      : m_backend(backend),
        m_listed(std::move(listed)),
        m_failAllocation(std::move(failAllocation)),
        m_failDetail(std::move(failDetail)) {}

  Entry GetInterface(std::uint32_t index, std::string& path) override {
    m_backend.NoteExamined(index);
    if (index >= m_listed.size()) return Entry::Missing;
    if (m_failAllocation.contains(index)) return Entry::AllocationFailed;
    if (m_failDetail.contains(index)) return Entry::DetailFailed;
    path = m_listed[index].path;
    return Entry::Ok;
  }

  std::string GetLocation(std::uint32_t index) override {
    return index < m_listed.size() ? m_listed[index].location : std::string();
  }

 private:
  SimBackend& m_backend;
  std::vector<Listed> m_listed;
  std::set<std::uint32_t> m_failAllocation;
  std::set<std::uint32_t> m_failDetail;
};

// A write still in flight when its wait ran out. Destroying it cancels the write; the cancel
// ends it at once, so there is nothing further to await.
class SimBackend::HeldWrite final : public PendingWrite {
 public:
  HeldWrite(SimBackend& backend, SimController& controller, std::uint64_t id)
      : m_backend(backend), m_controller(controller), m_id(id) {}
  ~HeldWrite() override {
    if (m_controller.CancelWrite(m_id)) m_backend.NoteCancelled();
  }

 private:
  SimBackend& m_backend;
  SimController& m_controller;
  std::uint64_t m_id;
};

SimBackend::SimBackend(Clock& clock) : m_clock(clock) {}

std::string SimBackend::DevicePath(std::uint16_t vendorId, std::uint16_t productId, const std::string& interface,
                                   int instance) {
  char ids[32];
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x&", static_cast<unsigned>(vendorId),
                static_cast<unsigned>(productId));
  char suffix[80];
  std::snprintf(suffix, sizeof suffix, "#7&1a2b3c4d&0&%04d#{4d1e55b2-f16f-11cf-88cb-001111000030}", instance);
  return std::string("\\\\?\\hid#") + ids + interface + suffix;
}

void SimBackend::AddInterface(Interface interface) {
  std::lock_guard lock(m_mutex);
  m_interfaces.push_back(std::make_unique<Interface>(std::move(interface)));
}

void SimBackend::AddController(SimController& controller, std::string path) {
  AddInterface({std::move(path), &controller, kBootVendorId, controller.UsbProductId(), true,
                controller.Config().location});
}

void SimBackend::AddDecoy(std::string path, std::uint16_t vendorId, std::uint16_t productId, std::string location) {
  AddInterface({std::move(path), nullptr, vendorId, productId, false, std::move(location)});
}

void SimBackend::AddControllerDevice(SimController& controller) {
  const std::uint16_t pid = controller.UsbProductId();
  const std::string& location = controller.Config().location;
  std::lock_guard lock(m_mutex);
  // The instance part of a path follows the index, so no two interfaces share a path.
  const int instance = static_cast<int>(m_interfaces.size());
  m_interfaces.push_back(std::make_unique<Interface>(
      Interface{DevicePath(kBootVendorId, pid, "mi_00", instance), &controller, kBootVendorId, pid, false, location}));
  m_interfaces.push_back(std::make_unique<Interface>(Interface{
      DevicePath(kBootVendorId, pid, "mi_02", instance + 1), &controller, kBootVendorId, pid, true, location}));
}

void SimBackend::AddStandardBus(SimController& controller) {
  const std::uint16_t pid = controller.UsbProductId();
  // Another device of the same vendor, on its interface 0.
  AddDecoy(DevicePath(kBootVendorId, 0x0A11, "mi_00", 0), kBootVendorId, 0x0A11);
  // The controller's own interface 0: the boot ids, but not the boot loader's interface.
  AddInterface({DevicePath(kBootVendorId, pid, "mi_00", 1), &controller, kBootVendorId, pid, false,
                controller.Config().location});
  // The boot ids with the interface marker in capitals: the marker test is case-sensitive.
  AddDecoy(DevicePath(kBootVendorId, pid, "MI_02", 2), kBootVendorId, pid);
  // Another vendor's interface 2 with the same product id.
  AddDecoy(DevicePath(0x1209, pid, "mi_02", 3), 0x1209, pid);
  AddController(controller, DevicePath(kBootVendorId, pid, "mi_02", 4));
}

void SimBackend::SetListUnavailable(bool unavailable) {
  std::lock_guard lock(m_mutex);
  m_listUnavailable = unavailable;
}

void SimBackend::FailAllocationAt(std::uint32_t index) {
  std::lock_guard lock(m_mutex);
  m_failAllocation.insert(index);
}

void SimBackend::FailDetailAt(std::uint32_t index) {
  std::lock_guard lock(m_mutex);
  m_failDetail.insert(index);
}

void SimBackend::FailOpen(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_failOpen.insert(path);
}

int SimBackend::OpenHandleCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_handles.size());
}

std::vector<std::string> SimBackend::OpenedPaths() const {
  std::lock_guard lock(m_mutex);
  return m_openedPaths;
}

std::set<std::uint32_t> SimBackend::ExaminedIndices() const {
  std::lock_guard lock(m_mutex);
  return m_examined;
}

int SimBackend::PendingWritesCancelled() const {
  std::lock_guard lock(m_mutex);
  return m_cancelled;
}

void SimBackend::NoteExamined(std::uint32_t index) {
  std::lock_guard lock(m_mutex);
  m_examined.insert(index);
}

void SimBackend::NoteCancelled() {
  std::lock_guard lock(m_mutex);
  ++m_cancelled;
}

std::unique_ptr<InterfaceList> SimBackend::ListInterfaces() {
  std::lock_guard lock(m_mutex);
  if (m_listUnavailable) return nullptr;
  std::vector<List::Listed> listed;
  for (const auto& interface : m_interfaces)
    if (!interface->controller || interface->controller->Present())
      listed.push_back({interface->path, interface->location});
  return std::make_unique<List>(*this, std::move(listed), m_failAllocation, m_failDetail);
}

DeviceHandle SimBackend::Open(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_openedPaths.push_back(path);
  if (m_failOpen.contains(path)) return kNoDevice;
  const auto found = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                                  [&path](const auto& interface) { return interface->path == path; });
  if (found == m_interfaces.end()) return kNoDevice;
  auto handle = std::make_shared<OpenHandle>();
  handle->interface = found->get();
  if (handle->interface->controller && !handle->interface->controller->Attach(handle->generation, handle->cursor))
    return kNoDevice;
  const DeviceHandle device = m_nextHandle++;
  m_handles.emplace(device, std::move(handle));
  return device;
}

bool SimBackend::Alive(const OpenHandle& handle) {
  SimController* controller = handle.interface->controller;
  return !controller || (controller->Present() && controller->Generation() == handle.generation);
}

std::shared_ptr<SimBackend::OpenHandle> SimBackend::FindHandle(DeviceHandle device) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_handles.find(device);
  return found == m_handles.end() ? nullptr : found->second;
}

bool SimBackend::GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) {
  const std::shared_ptr<OpenHandle> handle = FindHandle(device);
  if (!handle) return false;
  if (!Alive(*handle)) return false;
  vendorId = handle->interface->vendorId;
  productId = handle->interface->productId;
  return true;
}

void SimBackend::Close(DeviceHandle device) {
  std::lock_guard lock(m_mutex);
  m_handles.erase(device);
}

void SimBackend::Wait(milliseconds duration) {
  while (duration > milliseconds{0}) {
    const milliseconds slice = std::min(duration, kWaitSlice);
    m_clock.Sleep(slice);
    duration -= slice;
  }
}

IoStatus SimBackend::Write(DeviceHandle device, std::span<const std::uint8_t> report, milliseconds timeout,
                           std::unique_ptr<PendingWrite>& pending) {
  const std::shared_ptr<OpenHandle> handle = FindHandle(device);
  // HID takes output reports of exactly the report length and fails any other.
  if (!handle || report.size() != kReportSize) return IoStatus::Gone;
  if (!handle->interface->bootLoader) return Alive(*handle) ? IoStatus::Done : IoStatus::Gone;  // ignored
  SimController* controller = handle->interface->controller;
  Report bytes{};
  std::copy(report.begin(), report.end(), bytes.begin());
  std::uint64_t pendingId = 0;
  std::optional<milliseconds> arrivesAt;
  switch (controller->Deliver(bytes, handle->generation, pendingId, arrivesAt)) {
    case SimController::WriteOutcome::Gone:
      return IoStatus::Gone;
    case SimController::WriteOutcome::Delivered:
      return IoStatus::Done;
    case SimController::WriteOutcome::Pending:
      break;
  }
  const milliseconds now = m_clock.Now();
  if (arrivesAt && *arrivesAt <= now + timeout) {
    Wait(*arrivesAt - now);  // a slow write that still ends within the wait
    return IoStatus::Done;
  }
  Wait(timeout);
  pending = std::make_unique<HeldWrite>(*this, *controller, pendingId);
  return IoStatus::TimedOut;
}

IoStatus SimBackend::Read(DeviceHandle device, std::span<std::uint8_t> buffer, milliseconds timeout) {
  const std::shared_ptr<OpenHandle> handle = FindHandle(device);
  if (!handle) return IoStatus::Gone;
  if (!handle->interface->bootLoader) {  // a decoy never sends an input report
    if (!Alive(*handle)) return IoStatus::Gone;
    Wait(timeout);
    return IoStatus::TimedOut;
  }
  SimController* controller = handle->interface->controller;
  const milliseconds deadline = m_clock.Now() + timeout;
  for (;;) {
    Report answer{};
    milliseconds wakeAt = deadline;
    switch (controller->ReadStep(handle->cursor, handle->generation, deadline, answer, wakeAt)) {
      case SimController::ReadOutcome::Answer:
        std::copy_n(answer.begin(), std::min(buffer.size(), answer.size()), buffer.begin());
        return IoStatus::Done;
      case SimController::ReadOutcome::Gone:
        return IoStatus::Gone;
      case SimController::ReadOutcome::Wait:
        break;
    }
    const milliseconds now = m_clock.Now();
    if (now >= deadline) return IoStatus::TimedOut;
    m_clock.Sleep(std::clamp(std::min(wakeAt, deadline) - now, milliseconds{1}, kWaitSlice));
  }
}

void SimBackend::DiscardInput(DeviceHandle device) {
  const std::shared_ptr<OpenHandle> handle = FindHandle(device);
  if (!handle || !handle->interface->bootLoader) return;  // a decoy never has input waiting
  handle->interface->controller->DiscardArrived(handle->cursor, handle->generation);
}

}  // namespace ombrix::sim
