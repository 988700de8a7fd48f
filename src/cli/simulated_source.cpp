/*
 * Builds a simulated controller on a simulated bus and bends it to one scenario: present, absent,
 * arriving late, unchanged after a restart, or silent for one block. The controller, the backend
 * and the waits here share m_clock, so a late arrival is a time on that clock. It takes effect
 * only inside WaitForChange, which plugs the controller in once a wait reaches that time.
 */
#include "cli/simulated_source.h"

#include "cli/sample_firmware.h"
#include "sim/sim_boot_loader.h"

namespace ombrix::cli {
namespace {

sim::SimConfig SimulatedConfig() {
  sim::SimConfig config;
  config.version = kSimulatedVersion;
  // Quick enough for a demo of a few seconds, slow enough that the bar moves visibly; and back
  // from a restart at the second probe of the reconnection poll.
  config.answerDelay = std::chrono::milliseconds{4};
  config.restartDelay = std::chrono::milliseconds{800};
  return config;
}

}  // namespace

// Names match exactly, case included; an unknown one gives nullopt and the caller decides what
// follows.
std::optional<SimScenario> SimScenarioFromName(const std::string& name) {
  if (name == "ready") return SimScenario::Ready;
  if (name == "absent") return SimScenario::Absent;
  if (name == "late") return SimScenario::Late;
  if (name == "old-version") return SimScenario::OldVersion;
  if (name == "no-answer") return SimScenario::NoAnswer;
  return std::nullopt;
}

std::vector<std::uint8_t> SimulatedFlash(std::uint32_t size) {
  std::vector<std::uint8_t> flash = SampleFirmware(size);
  // Blocks 2, 7, 12 and so on get every byte changed, as an XOR with a nonzero value never leaves
  // a byte as it was. The other blocks equal the sample image of that size, so a comparison finds
  // both kinds.
  for (std::uint32_t address = 0; address < size; ++address)
    if (address / sim::kSimBlockSize % 5 == 2) flash[address] ^= 0xA5;
  return flash;
}

SimulatedSource::SimulatedSource(SimScenario scenario)
    : m_controller(m_clock, SimulatedConfig()), m_backend(m_clock) {
  m_controller.SetFlash(0, SimulatedFlash(m_controller.Config().flashSize));
  m_backend.AddStandardBus(m_controller);
  switch (scenario) {
    case SimScenario::Ready:
      break;
    case SimScenario::Absent:
      m_controller.Unplug();
      break;
    case SimScenario::Late:
      m_controller.Unplug();
      m_arrivesAt = m_clock.Now() + kSimulatedArrival;
      break;
    case SimScenario::OldVersion:
      // The version after the restart is the one SimulatedConfig gave it before, so the update
      // seems to have changed nothing.
      m_controller.SetRestartBehaviour({.comesBack = true, .version = kSimulatedVersion});
      break;
    case SimScenario::NoAnswer:
      // Block 2 is the first that differs from the sample image.
      m_controller.AddFault({.kind = sim::FaultKind::NoAnswer,
                             .command = sim::sim_command::compareBlockCrc,
                             .addressFrom = 2 * sim::kSimBlockSize,
                             .addressTo = 3 * sim::kSimBlockSize});
      break;
  }
}

ChangeWait SimulatedSource::WaitForChange(std::chrono::milliseconds bound) {
  const std::chrono::milliseconds now = m_clock.Now();
  // An arrival within the bound cuts the wait short: due at 3000 ms, with now 2500 and a bound of
  // 1000, it sleeps 500 and reports Changed. With a bound of 400 it sleeps all 400 and times out.
  if (m_arrivesAt && *m_arrivesAt <= now + bound) {
    m_clock.Sleep(*m_arrivesAt - now);
    // Cleared so that the controller arrives once; later calls just sleep out their bound.
    m_arrivesAt.reset();
    m_controller.Plug();
    return ChangeWait::Changed;
  }
  m_clock.Sleep(bound);
  return ChangeWait::TimedOut;
}

}  // namespace ombrix::cli
