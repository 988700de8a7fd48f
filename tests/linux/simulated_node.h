#pragma once
// The simulated controller behind fake hidraw nodes: each report a program writes to the node
// goes to the boot loader through a handle of the simulator's backend, and its answer comes
// back through the node. When the controller restarts the node is taken away and plugged in
// again under a new number, as the kernel does; every node it gets is on the same USB port.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_hidraw.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"

namespace ombrix::testing {

// Node numbers as the kernel hands them out: never the same twice in one testbed.
struct NodeNumbers {
  unsigned next = 0;
};

class SimulatedNode {
 public:
  struct Options {
    std::string port = "1-1";  // the USB port, the same after every restart
    // Several reports due at once (an answer and a stray one) are written one at a time, each
    // once the reader has taken the one before, as hidraw hands out one report per read. Off,
    // they are written together, as a byte stream that a reader may take in one piece.
    bool oneReportPerRead = false;
    // An unplug hangs up the node's device end before udev hears "remove" (see FakeHidrawBed).
    bool hangUpOnUnplug = true;
  };

  SimulatedNode(FakeHidrawBed& bed, sim::SimController& controller, NodeNumbers& numbers)
      : SimulatedNode(bed, controller, numbers, Options{}) {}
  SimulatedNode(FakeHidrawBed& bed, sim::SimController& controller, NodeNumbers& numbers, Options options);
  ~SimulatedNode();
  SimulatedNode(const SimulatedNode&) = delete;
  SimulatedNode& operator=(const SimulatedNode&) = delete;

  // /dev/hidraw<next number> appears, with the boot loader behind it.
  void Plug();
  void Unplug();

  // Keeps the nodes in step with their controllers' presence on the bus (each leaves and comes
  // back on a restart) until the child ends, `until` holds or the bound passes.
  static void Follow(ChildProcess& child, const std::vector<SimulatedNode*>& nodes, std::chrono::milliseconds bound,
                     const std::function<bool()>& until = {});
  void Follow(ChildProcess& child, std::chrono::milliseconds bound, const std::function<bool()>& until = {}) {
    Follow(child, {this}, bound, until);
  }
  // One step of that: plugs or unplugs the node when its controller has come or gone.
  void Step();

  int Plugs() const { return m_plugs; }
  bool Plugged() const { return m_number.has_value(); }

 private:
  std::optional<Report> Answer(const HidDevice& handle, const Report& request);

  FakeHidrawBed& m_bed;
  sim::SimController& m_controller;
  NodeNumbers& m_numbers;
  const Options m_options;
  sim::SteadyClock m_clock;
  sim::SimBackend m_backend;
  const std::string m_path = "sim";
  int m_plugs = 0;
  std::optional<unsigned> m_number;
  HidDevice m_handle;  // the simulated controller, as the node's far end talks to it
  std::unique_ptr<FakeBootLoader> m_loader;
};

}  // namespace ombrix::testing
