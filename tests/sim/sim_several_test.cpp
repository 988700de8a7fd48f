// Several controllers on one simulated bus: each with its own location, which its interfaces
// keep across a restart, and its own flash and answers.
#include "sim/sim_bus.h"
#include "sim_test_support.h"

namespace ombrix::sim::testing {
namespace {

SimConfig At(const std::string& location, milliseconds restartDelay = milliseconds{1500}) {
  SimConfig config;
  config.location = location;
  config.restartDelay = restartDelay;
  return config;
}

struct Listed {
  std::string path;
  std::string location;
};

std::vector<Listed> ListAll(SimBackend& backend) {
  std::vector<Listed> listed;
  const std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
  std::string path;
  for (std::uint32_t i = 0; list && list->GetInterface(i, path) == InterfaceList::Entry::Ok; ++i)
    listed.push_back({path, list->GetLocation(i)});
  return listed;
}

// The boot loader interfaces ("mi_02" with the boot ids) of a list, as location and path.
std::vector<Listed> BootLoaders(SimBackend& backend) {
  std::vector<Listed> loaders;
  for (const Listed& interface : ListAll(backend))
    if (interface.path.find("vid_e7a3&pid_c3a7&mi_02") != std::string::npos) loaders.push_back(interface);
  return loaders;
}

class SeveralControllers : public ::testing::Test {
 protected:
  SeveralControllers() {
    for (int i = 1; i <= 3; ++i)
      controllers.push_back(bus.Add(At("sim-" + std::to_string(i), milliseconds{1000 * i})));
  }
  // One exchange with the controller behind the path.
  std::optional<Report> Ask(const std::string& path, const Report& request) {
    const DeviceHandle device = bus.Backend().Open(path);
    std::unique_ptr<PendingWrite> pending;
    Report answer{};
    const bool answered = device != kNoDevice &&
                          bus.Backend().Write(device, request, milliseconds{10}, pending) == IoStatus::Done &&
                          bus.Backend().Read(device, answer, milliseconds{3000}) == IoStatus::Done;
    bus.Backend().Close(device);
    return answered ? std::optional(answer) : std::nullopt;
  }

  VirtualClock clock;
  SimBus bus{clock};
  std::vector<SimController*> controllers;
};

TEST_F(SeveralControllers, EachInterfaceIsListedWithItsDevicesLocation) {
  const std::vector<Listed> listed = ListAll(bus.Backend());
  // The usual bus around the first (decoys without a place), then two interfaces per controller.
  const std::vector<std::string> locations = {"", "sim-1", "", "", "sim-1", "sim-2", "sim-2", "sim-3", "sim-3"};
  ASSERT_EQ(listed.size(), locations.size());
  for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].location, locations[i]) << i;
  for (std::size_t i = 0; i < listed.size(); ++i)
    for (std::size_t j = i + 1; j < listed.size(); ++j) EXPECT_NE(listed[i].path, listed[j].path);
  EXPECT_EQ(BootLoaders(bus.Backend()).size(), 3u);
  EXPECT_EQ(bus.Backend().ListInterfaces()->GetLocation(9), "");  // past the end
}

TEST_F(SeveralControllers, EachAnswersOnlyForItselfWithItsOwnFlash) {
  controllers[1]->SetFlash(4096, {0x42});
  const std::vector<Listed> loaders = BootLoaders(bus.Backend());
  ASSERT_EQ(loaders.size(), 3u);
  ASSERT_TRUE(Ask(loaders[1].path, Erase(8192)));
  EXPECT_EQ(controllers[1]->ErasedBlocks(), std::vector<std::uint32_t>{8192});
  EXPECT_TRUE(controllers[0]->Sent().empty());
  EXPECT_TRUE(controllers[2]->Sent().empty());
  EXPECT_EQ(controllers[1]->Flash()[4096], 0x42);
  EXPECT_EQ(controllers[0]->Flash()[4096], 0xFF);
}

TEST_F(SeveralControllers, ARestartedControllerComesBackAtItsLocationOnItsOwnTime) {
  std::vector<Listed> loaders = BootLoaders(bus.Backend());
  ASSERT_TRUE(Ask(loaders[0].path, Restart()));
  ASSERT_TRUE(Ask(loaders[1].path, Restart()));
  clock.Sleep(kRestartLeaveDelay);
  loaders = BootLoaders(bus.Backend());
  ASSERT_EQ(loaders.size(), 1u);
  EXPECT_EQ(loaders[0].location, "sim-3");

  clock.Sleep(milliseconds{1000});  // the first is back, the second (2000 ms) not yet
  loaders = BootLoaders(bus.Backend());
  ASSERT_EQ(loaders.size(), 2u);
  EXPECT_EQ(loaders[0].location, "sim-1");
  EXPECT_EQ(loaders[1].location, "sim-3");

  clock.Sleep(milliseconds{1000});
  loaders = BootLoaders(bus.Backend());
  ASSERT_EQ(loaders.size(), 3u);
  EXPECT_EQ(loaders[1].location, "sim-2");
  EXPECT_TRUE(Ask(loaders[1].path, PidRequest()));
}

TEST(SimBus, HoldsAtMostSixteenEachAtALocationOfItsOwn) {
  VirtualClock clock;
  SimBus bus(clock);
  EXPECT_NE(bus.Add(At("1-1")), nullptr);
  EXPECT_EQ(bus.Add(At("1-1")), nullptr);
  for (std::size_t i = 2; i <= SimBus::kMaxControllers; ++i) EXPECT_NE(bus.Add(At("1-" + std::to_string(i))), nullptr);
  EXPECT_EQ(bus.Add(At("2-1")), nullptr);
  EXPECT_EQ(bus.Size(), SimBus::kMaxControllers);
  EXPECT_EQ(BootLoaders(bus.Backend()).size(), SimBus::kMaxControllers);
}

}  // namespace
}  // namespace ombrix::sim::testing
