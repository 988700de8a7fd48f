#include "cli/controllers/simulated_source.h"

#include <algorithm>

#include "shared/simulated_controllers.h"
#include "sim/sim_boot_loader.h"

namespace ombrix::cli {
namespace {

sim::SimConfig SimulatedConfig(int index) {
  sim::SimConfig config;
  config.version = kSimulatedVersion;
  config.location = "sim-" + std::to_string(index + 1);
  // Quick enough for a demo of a few seconds, slow enough that the bar moves visibly; and back
  // from a restart at the second probe of the reconnection poll (the sixteenth at the fifth).
  config.answerDelay = std::chrono::milliseconds{4};
  config.restartDelay = std::chrono::milliseconds{800 + 100 * index};
  return config;
}

}  // namespace

std::optional<SimScenario> SimScenarioFromName(const std::string& name) {
  if (name == "ready") return SimScenario::Ready;
  if (name == "absent") return SimScenario::Absent;
  if (name == "late") return SimScenario::Late;
  if (name == "old-version") return SimScenario::OldVersion;
  if (name == "never-back") return SimScenario::NeverBack;
  if (name == "no-answer") return SimScenario::NoAnswer;
  return std::nullopt;
}

SimulatedSource::SimulatedSource(SimScenario scenario, int count) {
  const int controllers = std::clamp(count, 1, kMaxSimulatedControllers);
  for (int index = 0; index < controllers; ++index) {
    sim::SimController* controller = m_bus.Add(SimulatedConfig(index));
    controller->SetFlash(0, SimulatedFlash(controller->Config().flashSize, index));
    if (scenario == SimScenario::Absent || scenario == SimScenario::Late) controller->Unplug();
  }
  if (scenario == SimScenario::Late) m_arrivesAt = m_clock.Now() + kSimulatedArrival;
  if (scenario == SimScenario::OldVersion)
    m_bus.At(0).SetRestartBehaviour({.comesBack = true, .version = kSimulatedVersion});
  if (scenario == SimScenario::NeverBack) m_bus.At(0).SetRestartBehaviour({.comesBack = false});
  if (scenario == SimScenario::NoAnswer) {
    // Block 2 is the first where sim-1 differs from the sample image.
    m_bus.At(0).AddFault({.kind = sim::FaultKind::NoAnswer,
                          .command = sim::sim_command::compareBlockCrc,
                          .addressFrom = 2 * sim::kSimBlockSize,
                          .addressTo = 3 * sim::kSimBlockSize});
  }
}

ChangeWait SimulatedSource::WaitForChange(std::chrono::milliseconds bound) {
  const std::chrono::milliseconds now = m_clock.Now();
  if (m_arrivesAt && *m_arrivesAt <= now + bound) {
    m_clock.Sleep(*m_arrivesAt - now);
    m_arrivesAt.reset();
    for (std::size_t index = 0; index < m_bus.Size(); ++index) m_bus.At(index).Plug();
    return ChangeWait::Changed;
  }
  m_clock.Sleep(bound);
  return ChangeWait::TimedOut;
}

}  // namespace ombrix::cli
