#pragma once
// The built-in simulated controller (--simulate): the simulator's boot loader on the usual
// bus of other interfaces, in real time so that the progress shows, but quick.
//
// It holds firmware 2.30 that equals the sample firmware (see sample_firmware.h) except in
// every fifth block from block 2 on, so a sample image from ombrix-make-image has some blocks
// to rewrite and many to leave alone. It answers each command after 4 ms and comes back
// 0.8 s after a restart, with the version the update ended with.
#include <chrono>
#include <optional>
#include <string>

#include "cli/device_source.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"

namespace ombrix::cli {

enum class SimScenario {
  Ready,       // attached in boot mode
  Absent,      // not attached
  Late,        // attached 1.5 s after the program started, seen only by a command that waits
  OldVersion,  // comes back from the restart still reporting 2.30
  NoAnswer,    // leaves the first comparison of a block that differs unanswered once: that
               // exchange waits out its read (3 s) and tries again
};

// The scenario names for --sim-scenario, and the scenario of a name.
inline constexpr char kSimScenarioNames[] = "ready, absent, late, old-version, no-answer";
std::optional<SimScenario> SimScenarioFromName(const std::string& name);

inline constexpr std::uint32_t kSimulatedVersion = 230;
inline constexpr std::chrono::milliseconds kSimulatedArrival{1500};

// The flash the simulated controller starts with.
std::vector<std::uint8_t> SimulatedFlash(std::uint32_t size);

class SimulatedSource final : public DeviceSource {
 public:
  explicit SimulatedSource(SimScenario scenario);

  HidBackend& Hid() override { return m_backend; }
  Clock& Time() override { return m_clock; }
  void StartWatching() override {}
  // Changed when the late controller arrives within the bound (it is then plugged in);
  // otherwise sleeps out the bound.
  ChangeWait WaitForChange(std::chrono::milliseconds bound) override;
  std::vector<std::string> TakeDeniedBootLoaders() override { return {}; }

 private:
  sim::SteadyClock m_clock;
  sim::SimController m_controller;
  sim::SimBackend m_backend;
  std::optional<std::chrono::milliseconds> m_arrivesAt;
};

}  // namespace ombrix::cli
