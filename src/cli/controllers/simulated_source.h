#pragma once
// The built-in simulated controllers (--simulate, --sim-count N): the simulator's boot
// loaders on the usual bus of other interfaces, in real time so that the progress shows, but
// quick.
//
// The first one, at location "sim-1", holds firmware 2.30 that equals the sample firmware (see
// shared/sample_firmware.h) except in every fifth block from block 2 on, so a sample image from
// ombrix-make-image has some blocks to rewrite and many to leave alone. It answers each
// command after 4 ms and comes back 0.8 s after a restart, with the version the update ended
// with. Each further one ("sim-2", ...) differs from the sample in other blocks (SimulatedFlash)
// and takes 0.1 s longer to come back than the one before.
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "cli/controllers/device_source.h"
#include "shared/simulated_controllers.h"
#include "sim/sim_bus.h"
#include "sim/virtual_clock.h"

namespace ombrix::cli {

enum class SimScenario {
  Ready,       // attached in boot mode
  Absent,      // none attached
  Late,        // all attached 1.5 s after the program started, seen only by a command that waits
  OldVersion,  // the first comes back from the restart still reporting 2.30
  NeverBack,   // the first leaves the bus at its restart and never comes back
  NoAnswer,    // the first leaves the first comparison of a block that differs unanswered once:
               // that exchange waits out its read (3 s) and tries again
  StrayReport,  // the first sends a second, unasked copy of its answer to the first erase, which
                // waits for whichever read comes next
  RefusedPiece, // the first refuses every piece written from its block 2 on: the update fails there
  Arrivals,    // none attached at first; then one plugged in each second (sim-1, sim-2, ...), each
               // unplugged half a second after it came back from its restart, as a person does
};

// The name of each scenario for --sim-scenario, in the order the help lists them.
inline constexpr std::pair<const char*, SimScenario> kSimScenarios[] = {
    {"ready", SimScenario::Ready},           {"absent", SimScenario::Absent},
    {"late", SimScenario::Late},             {"old-version", SimScenario::OldVersion},
    {"never-back", SimScenario::NeverBack},  {"no-answer", SimScenario::NoAnswer},
    {"stray-report", SimScenario::StrayReport}, {"refused-piece", SimScenario::RefusedPiece},
    {"arrivals", SimScenario::Arrivals},
};
// "ready, absent, ...": the names as the help lists them.
std::string SimScenarioNames();
std::optional<SimScenario> SimScenarioFromName(const std::string& name);

inline constexpr std::chrono::milliseconds kSimulatedArrival{1500};
// Arrivals: the time between two controllers plugged in, and how long one stays once it is back.
inline constexpr std::chrono::milliseconds kArrivalInterval{1000};
inline constexpr std::chrono::milliseconds kStaysAfterReturn{500};
inline constexpr int kMaxSimulatedControllers = static_cast<int>(sim::SimBus::kMaxControllers);

class SimulatedSource final : public DeviceSource {
 public:
  // `count` controllers, 1 to kMaxSimulatedControllers (clamped into that range).
  explicit SimulatedSource(SimScenario scenario, int count = 1);

  HidBackend& Hid() override { return m_bus.Backend(); }
  Clock& Time() override { return m_clock; }
  void StartWatching() override {}
  // Changed when the late controller arrives within the bound (it is then plugged in), or in
  // the arrivals, when one is plugged in, comes back from its restart or is unplugged;
  // otherwise sleeps out the bound.
  ChangeWait WaitForChange(std::chrono::milliseconds bound) override;

 private:
  sim::SteadyClock m_clock;
  sim::SimBus m_bus{m_clock};
  std::optional<std::chrono::milliseconds> m_arrivesAt;

  // The arrivals: each controller's plan, in the order they arrive.
  struct Arrival {
    std::chrono::milliseconds plugAt{0};
    bool plugged = false;
    std::uint64_t generation = 0;  // its enumeration when plugged in: another one is its return
    std::optional<std::chrono::milliseconds> backAt{};  // when it was seen back from its restart
    bool gone = false;
  };
  ChangeWait NextArrivalChange(std::chrono::milliseconds bound);
  std::vector<Arrival> m_arrivals;
};

}  // namespace ombrix::cli
