// The built-in simulated controllers: their settings, their scenarios and their arrivals.
#include "cli/controllers/simulated_source.h"

#include <algorithm>

#include "cli/translation/word_list.h"
#include "shared/simulated_controllers.h"
#include "sim/sim_boot_loader.h"

namespace ombrix::cli {
namespace {

sim::SimConfig SimulatedConfig(int index, SimScenario scenario) {
  sim::SimConfig config;
  config.version = kSimulatedVersion;
  config.location = "sim-" + std::to_string(index + 1);
  // Quick enough for a demo of a few seconds, slow enough that the bar moves visibly; and back
  // from a restart at the second probe of the reconnection poll (the sixteenth at the fifth).
  config.answerDelay = std::chrono::milliseconds{4};
  // People plug in controllers of one kind: in the arrivals each takes as long as the first.
  config.restartDelay = std::chrono::milliseconds{800 + (scenario == SimScenario::Arrivals ? 0 : 100 * index)};
  return config;
}

}  // namespace

std::string SimScenarioNames() {
  std::vector<std::string> names;
  for (const auto& [name, scenario] : kSimScenarios) names.emplace_back(name);
  return JoinedList(names);
}

std::optional<SimScenario> SimScenarioFromName(const std::string& name) {
  for (const auto& [known, scenario] : kSimScenarios)
    if (name == known) return scenario;
  return std::nullopt;
}

SimulatedSource::SimulatedSource(SimScenario scenario, int count) {
  const int controllers = std::clamp(count, 1, kMaxSimulatedControllers);
  for (int index = 0; index < controllers; ++index) {
    sim::SimController* controller = m_bus.Add(SimulatedConfig(index, scenario));
    controller->SetFlash(0, SimulatedFlash(controller->Config().flashSize, index));
    if (scenario == SimScenario::Absent || scenario == SimScenario::Late || scenario == SimScenario::Arrivals)
      controller->Unplug();
    if (scenario == SimScenario::Arrivals) m_arrivals.push_back({.plugAt = m_clock.Now() + (index + 1) * kArrivalInterval});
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
  if (scenario == SimScenario::StrayReport)
    m_bus.At(0).AddFault({.kind = sim::FaultKind::StrayAnswer, .command = sim::sim_command::eraseFlash,
                          .delay = std::chrono::milliseconds{1}});
  if (scenario == SimScenario::RefusedPiece)
    m_bus.At(0).AddFault({.kind = sim::FaultKind::Refuse, .command = sim::sim_command::writeFirmware, .times = -1,
                          .addressFrom = 2 * sim::kSimBlockSize});
}

ChangeWait SimulatedSource::WaitForChange(std::chrono::milliseconds bound) {
  if (!m_arrivals.empty()) return NextArrivalChange(bound);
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

// The simulation's own look at its controllers, a few times in the bound: what a person does at
// the bench, and what the system would announce.
ChangeWait SimulatedSource::NextArrivalChange(std::chrono::milliseconds bound) {
  constexpr std::chrono::milliseconds kStep{10};
  const std::chrono::milliseconds deadline = m_clock.Now() + bound;
  for (;;) {
    const std::chrono::milliseconds now = m_clock.Now();
    bool changed = false;
    for (std::size_t index = 0; index < m_arrivals.size(); ++index) {
      Arrival& arrival = m_arrivals[index];
      sim::SimController& controller = m_bus.At(index);
      if (!arrival.plugged && now >= arrival.plugAt) {
        arrival.plugged = true;
        controller.Plug();
        arrival.generation = controller.Generation();
        changed = true;
      } else if (arrival.plugged && !arrival.gone && !arrival.backAt && controller.Present() &&
                 controller.Generation() != arrival.generation) {
        arrival.backAt = now;
        changed = true;
      } else if (arrival.backAt && !arrival.gone && now >= *arrival.backAt + kStaysAfterReturn) {
        arrival.gone = true;
        controller.Unplug();
        changed = true;
      }
    }
    if (changed) return ChangeWait::Changed;
    if (now >= deadline) return ChangeWait::TimedOut;
    m_clock.Sleep(std::min(kStep, deadline - now));
  }
}

}  // namespace ombrix::cli
