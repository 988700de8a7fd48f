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

std::vector<InterfaceDescription> ListAll(SimBackend& backend) {
  std::vector<InterfaceDescription> listed;
  const std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
  InterfaceDescription described;
  // The index runs until GetInterface gives anything but Ok, so an entry that fails ends the
  // listing there; without a list the result is empty.
  for (std::uint32_t i = 0; list && list->GetInterface(i, described) == InterfaceList::Entry::Ok; ++i)
    listed.push_back(described);
  return listed;
}

// The boot loader interfaces of a list: interface 2 at a controller's location (the decoys
// have none).
std::vector<InterfaceDescription> BootLoaders(SimBackend& backend) {
  std::vector<InterfaceDescription> loaders;
  for (const InterfaceDescription& interface : ListAll(backend))
    if (interface.interfaceNumber == 2 && !interface.location.empty()) loaders.push_back(interface);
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
    HidDevice device = bus.Backend().Open(path).device;
    std::unique_ptr<PendingWrite> pending;
    Report answer{};
    const bool answered = device && device.Write(request, milliseconds{10}, pending) == IoStatus::Done &&
                          device.Read(answer, milliseconds{3000}) == IoStatus::Done;
    return answered ? std::optional(answer) : std::nullopt;
  }

  // Declared before the bus, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  VirtualClock clock;
  SimBus bus{clock};
  std::vector<SimController*> controllers;
};

TEST_F(SeveralControllers, EachInterfaceIsListedWithItsDevicesLocation) {
  const std::vector<InterfaceDescription> listed = ListAll(bus.Backend());
  // The usual bus around the first (decoys without a place), then two interfaces per controller.
  const std::vector<std::string> locations = {"", "sim-1", "", "", "sim-1", "sim-2", "sim-2", "sim-3", "sim-3"};
  // An ASSERT, because the loop below indexes both vectors by the same i.
  ASSERT_EQ(listed.size(), locations.size());
  for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].location, locations[i]) << i;
  for (std::size_t i = 0; i < listed.size(); ++i)
    for (std::size_t j = i + 1; j < listed.size(); ++j) EXPECT_NE(listed[i].path, listed[j].path);
  const std::vector<InterfaceDescription> loaders = BootLoaders(bus.Backend());
  ASSERT_EQ(loaders.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaders[i].path, "sim-" + std::to_string(i + 1) + "/if2");
}

TEST_F(SeveralControllers, EachAnswersOnlyForItselfWithItsOwnFlash) {
  // The marker lies at 4096 and the erase goes to 8192, so 0x42 must survive; 0xFF at the same
  // address in the first controller shows that the flash is not shared.
  controllers[1]->SetFlash(4096, {0x42});
  const std::vector<InterfaceDescription> loaders = BootLoaders(bus.Backend());
  ASSERT_EQ(loaders.size(), 3u);
  ASSERT_TRUE(Ask(loaders[1].path, Erase(8192)));
  EXPECT_EQ(controllers[1]->ErasedBlocks(), std::vector<std::uint32_t>{8192});
  EXPECT_TRUE(controllers[0]->Sent().empty());
  EXPECT_TRUE(controllers[2]->Sent().empty());
  EXPECT_EQ(controllers[1]->Flash()[4096], 0x42);
  EXPECT_EQ(controllers[0]->Flash()[4096], 0xFF);
}

TEST_F(SeveralControllers, ARestartedControllerComesBackAtItsLocationOnItsOwnTime) {
  // Both restarts use paths from this one list; after each sleep it is read again, as positions
  // shift when a controller leaves.
  std::vector<InterfaceDescription> loaders = BootLoaders(bus.Backend());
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

  // Now 2000 ms past the leave delay: sim-2 is due and takes its old place between the others,
  // index 1 again.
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
  // Starting at 2 adds kMaxControllers - 1 more, so with the first the bus is exactly full; this
  // passes only if the refused duplicate took up no place.
  for (std::size_t i = 2; i <= SimBus::kMaxControllers; ++i) EXPECT_NE(bus.Add(At("1-" + std::to_string(i))), nullptr);
  // A location not used before, so only the full bus can be the reason for the refusal.
  EXPECT_EQ(bus.Add(At("2-1")), nullptr);
  EXPECT_EQ(bus.Size(), SimBus::kMaxControllers);
  EXPECT_EQ(BootLoaders(bus.Backend()).size(), SimBus::kMaxControllers);
}

}  // namespace
}  // namespace ombrix::sim::testing
