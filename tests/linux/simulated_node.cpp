#include "simulated_node.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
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
  for (const int fd : m_heldTerminals) close(fd);
}

void SimulatedNode::Plug() {
  const unsigned number = m_numbers.next++;
  ++m_plugs;
  ASSERT_TRUE(m_bed.Add({.number = number, .port = m_options.port}));
  m_handle = m_backend.Open(m_path).device;
  ASSERT_TRUE(m_handle);
  // The terminal behind the node stays open here until the test ends (see OpenTerminal); it
  // also tells how much of what was written its reader has not taken yet.
  const int terminal = OpenTerminal(number);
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

// A fake node is a pseudo-terminal. Once its device end is closed the kernel hands its number
// out again, and umockdev cannot make a new node on a terminal number it has used: the
// terminal's other end is kept open until the test ends. -1 when it cannot be opened.
int SimulatedNode::OpenTerminal(unsigned number) {
  const char* root = std::getenv("UMOCKDEV_DIR");
  if (root == nullptr) return -1;
  const std::string node = std::string(root) + "/dev/hidraw" + std::to_string(number);
  char terminal[256];
  const ssize_t length = readlink(node.c_str(), terminal, sizeof terminal - 1);
  if (length <= 0) return -1;
  terminal[length] = '\0';
  const int fd = open(terminal, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) m_heldTerminals.push_back(fd);
  return fd;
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
