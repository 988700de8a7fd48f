#include "simulated_node.h"

#include <gtest/gtest.h>

#include <thread>

namespace ombrix::testing {

using namespace std::chrono_literals;

SimulatedNode::SimulatedNode(FakeHidrawBed& bed, sim::SimController& controller, NodeNumbers& numbers,
                             Options options)
    : m_bed(bed), m_controller(controller), m_numbers(numbers), m_options(std::move(options)), m_backend(m_clock) {
  m_backend.AddController(controller, m_path);
}

SimulatedNode::~SimulatedNode() {
  if (m_number) Unplug();
}

void SimulatedNode::Plug() {
  const unsigned number = m_numbers.next++;
  ++m_plugs;
  ASSERT_TRUE(m_bed.Add({.number = number, .port = m_options.port}));
  m_handle = m_backend.Open(m_path).device;
  ASSERT_TRUE(m_handle);
  // Opened whatever the options: the testbed then keeps the node's terminal until it goes.
  const int terminal = m_bed.ReaderEnd(number);
  m_loader = std::make_unique<FakeBootLoader>(
      m_bed.DeviceEnd(number),
      [this](const Report& request) { return Answer(m_handle, request); },
      m_options.oneReportPerRead ? terminal : -1);
  m_number = number;
}

void SimulatedNode::Unplug() {
  m_loader.reset();  // stops answering before the node goes
  m_bed.Unplug(*m_number, m_options.hangUpOnUnplug);
  m_handle.Close();
  m_number.reset();
}

void SimulatedNode::Follow(ChildProcess& child, const std::vector<SimulatedNode*>& nodes,
                           std::chrono::milliseconds bound, const std::function<bool()>& until) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!child.Ended() && std::chrono::steady_clock::now() < deadline && !(until && until())) {
    for (SimulatedNode* node : nodes) node->Step();
    std::this_thread::sleep_for(5ms);
  }
}

void SimulatedNode::Step() {
  const bool present = m_controller.Present();
  if (m_number && !present) Unplug();
  if (!m_number && present) Plug();
}

// The answer, and every further report that reached the handle with it (a stray one), all
// written to the node together, as they would wait in the kernel's queue.
std::optional<Report> SimulatedNode::Answer(const HidDevice& handle, const Report& request) {
  std::unique_ptr<PendingWrite> pending;
  if (handle.Write(request, 100ms, pending) != IoStatus::Done) return std::nullopt;
  Report answer(64);
  if (handle.Read(answer, 1s) != IoStatus::Done) return std::nullopt;
  Report further(64);
  while (handle.Read(further, 0ms) == IoStatus::Done)
    answer.insert(answer.end(), further.begin(), further.end());
  return answer;
}

}  // namespace ombrix::testing
