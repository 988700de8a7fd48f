#pragma once
// Several simulated controllers on one bus: the first amid the usual decoys
// (SimBackend::AddStandardBus), each further one as a USB device of its own after them
// (SimBackend::AddControllerDevice). The bus owns its controllers and the backend that reaches
// them, and lets the backend go first, so no handle outlives its controller.
#include <cstddef>
#include <memory>
#include <vector>

#include "sim/sim_backend.h"
#include "sim/sim_controller.h"

namespace ombrix::sim {

class SimBus {
 public:
  // The most controllers one bus holds.
  static constexpr std::size_t kMaxControllers = 32;

  explicit SimBus(Clock& clock);
  SimBus(const SimBus&) = delete;
  SimBus& operator=(const SimBus&) = delete;

  // Plugs in one more controller. nullptr, and nothing added, when the bus is full or another
  // controller has the same location (the location is what tells them apart).
  SimController* Add(const SimConfig& config);

  SimBackend& Backend() { return m_backend; }
  std::size_t Size() const { return m_controllers.size(); }
  // The controllers in the order they were added; `index` below Size().
  SimController& At(std::size_t index) { return *m_controllers.at(index); }

 private:
  Clock& m_clock;
  std::vector<std::unique_ptr<SimController>> m_controllers;
  SimBackend m_backend;  // after the controllers: destroyed before them
};

}  // namespace ombrix::sim
