// Two threads talking to one controller through handles of their own, as the update worker and
// a detection do: each picks out the answers to its own command. Run under ThreadSanitizer too.
#include <thread>

#include "sim_test_support.h"

namespace ombrix::sim::testing {
namespace {

constexpr std::size_t kRoom = 4096;

// Writes `request` and reads until an answer with `echo` arrives: true when it did. The other
// thread's answers reach this handle too and are passed over.
bool Exchange(const HidDevice& device, const Report& request, std::uint16_t echo) {
  std::unique_ptr<PendingWrite> pending;
  if (device.Write(request, milliseconds{10}, pending) != IoStatus::Done) return false;
  for (std::size_t reads = 0; reads < kRoom; ++reads) {
    Report answer{};
    if (device.Read(answer, milliseconds{3000}) != IoStatus::Done) return false;
    if (Echo(answer) == echo && Status(answer) == 0) return true;
  }
  return false;
}

template <typename ClockType>
void TwoThreadsShareTheController(int rounds) {
  ClockType clock;
  // A descheduled thread lets no virtual time pass, so the other one can run far more than 32
  // exchanges between two of its reads: give the handles room enough for that.
  SimController controller(clock, SimConfig{.answerDelay = milliseconds{1}, .handleQueueLength = kRoom});
  SimBackend backend(clock);
  backend.AddStandardBus(controller);
  const std::string path = SimBackend::BootLoaderPath(controller);
  int workerOk = 0, detectionOk = 0;
  std::thread worker([&] {
    HidDevice device = backend.Open(path).device;
    for (int i = 0; i < rounds; ++i) workerOk += Exchange(device, CrcRequest(0, 4096), 0xC3);
    device.Close();
  });
  std::thread detection([&] {
    for (int i = 0; i < rounds; ++i) {
      HidDevice device = backend.Open(path).device;
      detectionOk += Exchange(device, PidRequest(), 8);
      device.Close();
    }
  });
  worker.join();
  detection.join();
  EXPECT_EQ(workerOk, rounds);
  EXPECT_EQ(detectionOk, rounds);
  EXPECT_EQ(backend.OpenHandleCount(), 0);
  EXPECT_EQ(controller.Sent().size(), 2u * rounds);
}

TEST(SharedController, TwoThreadsOnTheVirtualClock) { TwoThreadsShareTheController<VirtualClock>(200); }
TEST(SharedController, TwoThreadsInRealTime) { TwoThreadsShareTheController<SteadyClock>(20); }

}  // namespace
}  // namespace ombrix::sim::testing
