// The simulated HID backend: its interface list, opens, and report I/O on the simulation's clock.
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
  // The fault sets are taken by value like the list itself, so a fault set after the snapshot
  // affects the next list and not this one.
  List(SimBackend& backend, std::vector<InterfaceDescription> listed, std::set<std::uint32_t> failAllocation,
       std::set<std::uint32_t> failDetail)
      : m_backend(backend),
        m_listed(std::move(listed)),
        m_failAllocation(std::move(failAllocation)),
        m_failDetail(std::move(failDetail)) {}

  // The index is noted before the range check, so the one past the end that stops a walk shows up
  // in ExaminedIndices too. The description is cleared first, so a failed entry leaves nothing of
  // the previous one in it. An index with both faults reports the allocation failure.
  Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
    m_backend.NoteExamined(index);
    described = {};
    if (index >= m_listed.size()) return Entry::Missing;
    if (m_failAllocation.contains(index)) return Entry::AllocationFailed;
    if (m_failDetail.contains(index)) return Entry::DetailFailed;
    described = m_listed[index];
    return Entry::Ok;
  }

 private:
  SimBackend& m_backend;
  std::vector<InterfaceDescription> m_listed;
  std::set<std::uint32_t> m_failAllocation;
  std::set<std::uint32_t> m_failDetail;
};

// A write still in flight when its wait ran out. Destroying it cancels the write; the cancel
// ends it at once, so there is nothing further to await.
class SimBackend::HeldWrite final : public PendingWrite {
 public:
  HeldWrite(SimBackend& backend, SimController& controller, std::uint64_t id)
      : m_backend(backend), m_controller(controller), m_id(id) {}
  // The write is counted as cancelled only when the controller confirms the cancel.
  ~HeldWrite() override {
    if (m_controller.CancelWrite(m_id)) m_backend.NoteCancelled();
  }

 private:
  SimBackend& m_backend;
  SimController& m_controller;
  std::uint64_t m_id;
};

SimBackend::SimBackend(Clock& clock) : m_clock(clock) {}

std::string SimBackend::InterfacePath(const std::string& device, std::uint8_t interfaceNumber) {
  return device + "/if" + std::to_string(interfaceNumber);
}

std::string SimBackend::BootLoaderPath(const SimController& controller) {
  return InterfacePath(controller.Config().location, kBootInterfaceNumber);
}

// Each interface has its own allocation because open handles keep plain pointers to it, and these
// must stay valid when the vector grows.
void SimBackend::AddInterface(Interface interface) {
  std::lock_guard lock(m_mutex);
  m_interfaces.push_back(std::make_unique<Interface>(std::move(interface)));
}

// The final true marks the boot loader interface; Write, Read and DiscardInput pass on to the
// controller for that kind alone.
void SimBackend::AddController(SimController& controller, std::string path) {
  AddInterface({{.path = std::move(path),
                 .interfaceNumber = kBootInterfaceNumber,
                 .ids = std::nullopt,
                 .location = controller.Config().location},
                &controller,
                kBootVendorId,
                controller.UsbProductId(),
                true});
}

void SimBackend::AddDecoy(InterfaceDescription listed, std::uint16_t vendorId, std::uint16_t productId) {
  AddInterface({std::move(listed), nullptr, vendorId, productId, false});
}

void SimBackend::AddOtherInterface(SimController& controller, std::uint8_t interfaceNumber) {
  const std::string& location = controller.Config().location;
  AddInterface({{.path = InterfacePath(location, interfaceNumber),
                 .interfaceNumber = interfaceNumber,
                 .ids = std::nullopt,
                 .location = location},
                &controller,
                kBootVendorId,
                controller.UsbProductId(),
                false});
}

void SimBackend::AddControllerDevice(SimController& controller) {
  AddOtherInterface(controller, 0);
  AddController(controller, BootLoaderPath(controller));
}

void SimBackend::AddStandardBus(SimController& controller) {
  const std::uint16_t pid = controller.UsbProductId();
  // Decoys are named after their ids, so the decoys of two such buses differ where their ids do.
  const auto named = [](const char* kind, std::uint16_t vendorId, std::uint16_t productId) {
    // A 16-bit id prints as exactly four digits, so a name such as "usb-1209-c3a7" takes 13
    // characters and fits easily.
    char name[32];
    std::snprintf(name, sizeof name, "%s-%04x-%04x", kind, static_cast<unsigned>(vendorId),
                  static_cast<unsigned>(productId));
    return std::string(name);
  };
  // Another device of the same vendor, on its interface 0.
  AddDecoy({.path = InterfacePath(named("usb", kBootVendorId, 0x0A11), 0), .interfaceNumber = 0},
           kBootVendorId, 0x0A11);
  // The controller's own interface 0: the boot ids, but not the boot loader's interface.
  AddOtherInterface(controller, 0);
  // The boot ids on an interface that is not on USB: no interface number, never taken.
  AddDecoy({.path = named("bt", kBootVendorId, pid)}, kBootVendorId, pid);
  // Another vendor's interface 2 with the same product id.
  AddDecoy({.path = InterfacePath(named("usb", 0x1209, pid), kBootInterfaceNumber),
            .interfaceNumber = kBootInterfaceNumber},
           0x1209, pid);
  // Added last, so a search from index 0 has to pass the four lookalikes before it reaches the
  // boot loader.
  AddController(controller, BootLoaderPath(controller));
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

// An error of kind None would read as success beside a handle of kNoDevice, so it is turned into
// Failed. A second call for the same path replaces the first error.
void SimBackend::FailOpen(const std::string& path, const HidError& error) {
  std::lock_guard lock(m_mutex);
  const HidError refusal = error.kind == HidError::Kind::None ? HidError{.kind = HidError::Kind::Failed} : error;
  m_failOpen.insert_or_assign(path, refusal);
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

// An interface without a controller is listed regardless; the others need theirs to be present. On
// the standard bus an absent controller takes indices 1 and 4 with it, leaving the three decoys at
// 0 to 2. Fault indices count positions in this shortened list, not in m_interfaces.
std::unique_ptr<InterfaceList> SimBackend::ListInterfaces() {
  std::lock_guard lock(m_mutex);
  if (m_listUnavailable) return nullptr;
  std::vector<InterfaceDescription> listed;
  for (const auto& interface : m_interfaces)
    if (!interface->controller || interface->controller->Present()) listed.push_back(interface->listed);
  return std::make_unique<List>(*this, std::move(listed), m_failAllocation, m_failDetail);
}

// The path is recorded before anything can fail, so OpenedPaths holds refused attempts as well. A
// refusal set by FailOpen is looked up before the interfaces and therefore wins even for a path
// that exists.
DeviceHandle SimBackend::OpenPath(const std::string& path, HidError& error) {
  std::lock_guard lock(m_mutex);
  m_openedPaths.push_back(path);
  error.kind = HidError::Kind::NotFound;  // until it opens
  if (const auto refused = m_failOpen.find(path); refused != m_failOpen.end()) {
    error = refused->second;
    return kNoDevice;
  }
  const auto found = std::find_if(m_interfaces.begin(), m_interfaces.end(),
                                  [&path](const auto& interface) { return interface->listed.path == path; });
  if (found == m_interfaces.end()) return kNoDevice;
  auto handle = std::make_shared<OpenHandle>();
  handle->interface = found->get();
  // Attach fills in the generation and the read position that later calls on this handle pass back
  // to the controller. When it refuses, the error is still the NotFound set above.
  if (handle->interface->controller && !handle->interface->controller->Attach(handle->generation, handle->cursor))
    return kNoDevice;
  error = {};
  // A number is used up only once the open has succeeded, and the counter never goes back, so a
  // stale handle cannot match a newer one.
  const DeviceHandle device = m_nextHandle++;
  m_handles.emplace(device, std::move(handle));
  return device;
}

// A handle opened in generation 3 stays dead when the controller returns as generation 4, although
// the controller is present again. An interface without a controller is alive as long as its
// handle is.
bool SimBackend::Alive(const OpenHandle& handle) {
  SimController* controller = handle.interface->controller;
  return !controller || (controller->Present() && controller->Generation() == handle.generation);
}

// Returns shared ownership, so a Read or Write that is waiting without the mutex keeps its
// handle's data even if another thread closes the device meanwhile.
std::shared_ptr<SimBackend::OpenHandle> SimBackend::FindHandle(DeviceHandle device) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_handles.find(device);
  return found == m_handles.end() ? nullptr : found->second;
}

// The two ids are left untouched when this returns false.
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

// A wait of 50 ms sleeps 20, 20 and 10. Zero or a negative duration returns at once.
void SimBackend::Wait(milliseconds duration) {
  while (duration > milliseconds{0}) {
    const milliseconds slice = std::min(duration, kWaitSlice);
    m_clock.Sleep(slice);
    duration -= slice;
  }
}

// `pending` is set only together with TimedOut; the other results leave it as it was.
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
  // With now at 1000 and a timeout of 100, a write arriving at 1080 sleeps 80 ms and is Done, and
  // one arriving exactly at 1100 still counts. One due at 1150, or with no arrival time, goes on
  // to the timeout below.
  if (arrivesAt && *arrivesAt <= now + timeout) {
    Wait(*arrivesAt - now);  // a slow write that still ends within the wait
    return IoStatus::Done;
  }
  // The whole timeout passes before the unfinished write is handed over. The caller then owns it,
  // and destroying it is what cancels it.
  Wait(timeout);
  pending = std::make_unique<HeldWrite>(*this, *controller, pendingId);
  return IoStatus::TimedOut;
}

// Asks the controller for an answer, sleeps a little and asks again until the deadline. The
// backend's mutex is not held meanwhile, so other threads can write, open and close.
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
    // Starts at the deadline, so a step that names no earlier time makes the loop sleep towards
    // the deadline.
    milliseconds wakeAt = deadline;
    switch (controller->ReadStep(handle->cursor, handle->generation, deadline, answer, wakeAt)) {
      case SimController::ReadOutcome::Answer:
        // A buffer shorter than a report gets its first bytes; in a longer one the rest is left
        // unchanged.
        std::copy_n(answer.begin(), std::min(buffer.size(), answer.size()), buffer.begin());
        return IoStatus::Done;
      case SimController::ReadOutcome::Gone:
        return IoStatus::Gone;
      case SimController::ReadOutcome::Wait:
        break;
    }
    const milliseconds now = m_clock.Now();
    // Checked after the controller has been asked, so even a timeout of zero picks up an answer
    // that is already waiting.
    if (now >= deadline) return IoStatus::TimedOut;
    // A wake time 5 ms ahead sleeps 5, one 300 ms ahead sleeps 20, and one already past sleeps 1.
    // The lower bound keeps the clock moving; with a sleep of zero a simulated clock could stand
    // still and the loop would not end.
    m_clock.Sleep(std::clamp(std::min(wakeAt, deadline) - now, milliseconds{1}, kWaitSlice));
  }
}

// The generation goes along with the read position, so the controller can tell a handle from an
// earlier enumeration.
void SimBackend::DiscardInput(DeviceHandle device) {
  const std::shared_ptr<OpenHandle> handle = FindHandle(device);
  if (!handle || !handle->interface->bootLoader) return;  // a decoy never has input waiting
  handle->interface->controller->DiscardArrived(handle->cursor, handle->generation);
}

}  // namespace ombrix::sim
