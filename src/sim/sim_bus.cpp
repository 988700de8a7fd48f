// Several simulated controllers on one bus, the first among the usual decoys.
#include "sim/sim_bus.h"

#include <algorithm>

namespace ombrix::sim {

SimBus::SimBus(Clock& clock) : m_clock(clock), m_backend(clock) {}

SimController* SimBus::Add(const SimConfig& config) {
  // With 32 controllers present, the next is turned away.
  if (m_controllers.size() >= kMaxControllers) return nullptr;
  const bool taken = std::any_of(m_controllers.begin(), m_controllers.end(), [&config](const auto& controller) {
    return controller->Config().location == config.location;
  });
  if (taken) return nullptr;
  // Each controller has its own allocation, so the returned pointer and the backend's reference
  // survive the vector growing.
  m_controllers.push_back(std::make_unique<SimController>(m_clock, config));
  SimController& added = *m_controllers.back();
  // Tested after the push, so a size of 1 means this is the first controller.
  if (m_controllers.size() == 1)
    m_backend.AddStandardBus(added);
  else
    m_backend.AddControllerDevice(added);
  return &added;
}

}  // namespace ombrix::sim
