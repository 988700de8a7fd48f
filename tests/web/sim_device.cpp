// A bare simulated controller for the test stand-in of navigator.hid (tests/web/): the
// stand-in's devices hand the reports that the page's WebHID backend sends to this controller
// and turn its answers into inputreport events, so the real backend is tested end to end
// without hardware. It is a module of its own (ombrix_test_device), which only the tests build
// and load: the shipped page has none of these exports.
#include <emscripten.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/web/browser_clock.h"
#include "web/page_simulator.h"

namespace {

using ombrix::Report;
using ombrix::sim::SimController;

struct Link {
  std::uint64_t generation = 0;
  std::size_t cursor = 0;
};

struct SimDevice {
  explicit SimDevice(ombrix::sim::SimConfig config) : controller(clock, config) {
    ombrix::web::LoadSimulatedFirmware(controller);
  }
  ombrix::web::BrowserClock clock;
  SimController controller;
  std::vector<Link> links;  // one per open of the stand-in's device; never more than a test makes
  Report buffer{};          // the report passed in and out
};

std::unique_ptr<SimDevice> g_device;

constexpr std::array<std::pair<std::string_view, ombrix::sim::FaultKind>, 4> kFaultNames{{
    {"no-answer", ombrix::sim::FaultKind::NoAnswer},
    {"unplug", ombrix::sim::FaultKind::Unplug},
    {"refuse", ombrix::sim::FaultKind::Refuse},
    {"stray", ombrix::sim::FaultKind::StrayAnswer},
}};

Link* FindLink(int link) {
  if (!g_device || link < 0 || static_cast<std::size_t>(link) >= g_device->links.size()) return nullptr;
  return &g_device->links[static_cast<std::size_t>(link)];
}

}  // namespace

extern "C" {

// A fresh controller as the page's ?simulate has it, answering `reportedProductId` to the
// product id query, each answer `answerDelayMs` after its command (below 0: as the page's).
// Returns the address of the 64-byte report buffer.
EMSCRIPTEN_KEEPALIVE std::uint8_t* ombrix_simdev_create(int reportedProductId, int answerDelayMs) {
  ombrix::sim::SimConfig config = ombrix::web::PageSimConfig();
  config.reportedProductId = static_cast<std::uint16_t>(reportedProductId);
  if (answerDelayMs >= 0) config.answerDelay = std::chrono::milliseconds{answerDelayMs};
  g_device = std::make_unique<SimDevice>(config);
  return g_device->buffer.data();
}

// On the bus now: 1 or 0. Its enumeration changes each time it re-enters the bus.
EMSCRIPTEN_KEEPALIVE int ombrix_simdev_present() { return g_device && g_device->controller.Present() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double ombrix_simdev_generation() {
  return g_device ? static_cast<double>(g_device->controller.Generation()) : 0;
}

// A device opened: the number of its link, -1 when the controller is off the bus.
EMSCRIPTEN_KEEPALIVE int ombrix_simdev_attach() {
  if (!g_device) return -1;
  Link link;
  if (!g_device->controller.Attach(link.generation, link.cursor)) return -1;
  g_device->links.push_back(link);
  return static_cast<int>(g_device->links.size() - 1);
}

// The report in the buffer goes to the boot loader: 1, or 0 when the link's enumeration has
// left the bus.
EMSCRIPTEN_KEEPALIVE int ombrix_simdev_send(int link) {
  Link* found = FindLink(link);
  if (found == nullptr) return 0;
  std::uint64_t pendingId = 0;
  std::optional<std::chrono::milliseconds> arrivesAt;
  return g_device->controller.Deliver(g_device->buffer, found->generation, pendingId, arrivesAt) ==
                 SimController::WriteOutcome::Gone
             ? 0
             : 1;
}

// The next answer that reached this link, into the buffer: 1; 0 when none has yet; -1 when
// the link's enumeration has left the bus.
EMSCRIPTEN_KEEPALIVE int ombrix_simdev_take_answer(int link) {
  Link* found = FindLink(link);
  if (found == nullptr) return -1;
  const std::chrono::milliseconds now = g_device->clock.Now();
  std::chrono::milliseconds wakeAt{};
  switch (g_device->controller.ReadStep(found->cursor, found->generation, now, g_device->buffer, wakeAt)) {
    case SimController::ReadOutcome::Answer:
      return 1;
    case SimController::ReadOutcome::Gone:
      return -1;
    case SimController::ReadOutcome::Wait:
      break;
  }
  return 0;
}

// Injects a fault by name ("no-answer", "unplug", "refuse", "stray") for `command` (-1: any), after
// `after` matching reports, `times` times. 0 for an unknown name.
EMSCRIPTEN_KEEPALIVE int ombrix_simdev_fault(const char* name, int command, int after, int times) {
  if (!g_device) return 0;
  for (const auto& [faultName, kind] : kFaultNames) {
    if (faultName != name) continue;
    ombrix::sim::Fault fault{.kind = kind, .after = after, .times = times};
    if (command >= 0) fault.command = static_cast<std::uint32_t>(command);
    g_device->controller.AddFault(fault);
    return 1;
  }
  return 0;
}

// What the test checks afterwards: the version it reports now, the restarts it took.
EMSCRIPTEN_KEEPALIVE double ombrix_simdev_version() {
  return g_device ? static_cast<double>(g_device->controller.Version()) : 0;
}
EMSCRIPTEN_KEEPALIVE int ombrix_simdev_restarts() { return g_device ? g_device->controller.RestartCount() : 0; }

}  // extern "C"
