#pragma once
// The simulated controller of the page's ?simulate: the same one as ombrix-update --simulate
// (firmware 2.30, the sample firmware but for every fifth block from block 2 on, answers after
// 4 ms, back 0.8 s after a restart), on the usual bus of other interfaces, in the browser's
// time. Its sample image (2.31, 64 KiB, product c3be) is what the page offers to try it with.
#include <cstdint>
#include <vector>

#include "ports/clock.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"

namespace ombrix::web {

class PageSimulator {
 public:
  explicit PageSimulator(Clock& clock);
  HidBackend& Hid() { return m_backend; }

 private:
  sim::SimController m_controller;
  sim::SimBackend m_backend;
};

// The configuration both simulated controllers of the page start from (the page's own and
// the one behind the test stand-in for WebHID).
sim::SimConfig PageSimConfig();
// Puts the simulated controller's starting firmware into its flash.
void LoadSimulatedFirmware(sim::SimController& controller);

// The bytes of the sample image file: header, then the sample firmware.
std::vector<std::uint8_t> SampleImageFile();

}  // namespace ombrix::web
