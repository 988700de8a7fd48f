// The reconnection with two controllers of the same ids attached: after its restart only the
// controller at the location the update began at is taken for the one updated.
#include <gtest/gtest.h>

#include "device/device_ids.h"
#include "sim/sim_bus.h"
#include "support/forwarding_backend.h"
#include "update/update_components.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

// A backend in front of another that knows no locations, as the page's, or the Windows one for
// a controller whose place the system does not tell.
class WithoutLocations final : public ForwardingBackend {
 public:
  using ForwardingBackend::ForwardingBackend;
  std::unique_ptr<InterfaceList> ListInterfaces() override {
    // Everything the inner list tells but the location.
    class Paths final : public InterfaceList {
     public:
      explicit Paths(std::unique_ptr<InterfaceList> inner) : m_inner(std::move(inner)) {}
      Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
        const Entry entry = m_inner->GetInterface(index, described);
        described.location.clear();
        return entry;
      }

     private:
      std::unique_ptr<InterfaceList> m_inner;
    };
    std::unique_ptr<InterfaceList> inner = ForwardingBackend::ListInterfaces();
    return inner ? std::make_unique<Paths>(std::move(inner)) : nullptr;
  }
};

sim::SimConfig At(const std::string& location, std::uint32_t version) {
  sim::SimConfig config = DefaultSimConfig();
  config.location = location;
  config.version = version;
  return config;
}

// sim-1 is updated and never comes back from its restart; sim-2, with the same ids, already
// runs the image's version.
struct TwoControllers : FakeInterfaceSide {
  TwoControllers() {
    sim::SimConfig first = At("sim-1", VersionValue(230, 0));
    first.restartDelay = std::chrono::milliseconds{1200};  // back at the third probe, when it comes back
    updated = bus.Add(first);
    other = bus.Add(At("sim-2", VersionValue(231, 0)));
    updated->SetRestartBehaviour({.comesBack = false});
    header = MakeHeader({.imageSize = 8192, .version = 231});
    imageFile.Store(kImagePath, MakeImageFile(header, MakePayload(8192)));
  }

  // The pre-flight check and the worker as flash runs them: the job carries the handle and the
  // location the check found.
  UpdateOutcome Update(HidBackend& hid) {
    UpdateComponents parts(PortsFor(hid, imageFile, clock));
    PreflightResult checked = parts.preflight.Examine(kImagePath, {});
    EXPECT_TRUE(checked.Passed());
    if (!checked.Passed()) return UpdateOutcome{};
    return parts.UpdateWorker(std::move(*checked.job));
  }

  sim::VirtualClock clock;
  sim::SimBus bus{clock};
  sim::SimController* updated = nullptr;
  sim::SimController* other = nullptr;
  MemoryImageFile imageFile;
  FirmwareHeader header{};
};

TEST(Reconnection, AnotherControllerWithTheSameIdsIsNotTakenForTheOneUpdated) {
  TwoControllers bus;
  EXPECT_EQ(bus.Update(bus.bus.Backend()).kind, UpdateOutcomeKind::NotBack);
  EXPECT_EQ(bus.updated->RestartCount(), 1);
  // The other one was never opened, let alone asked anything or written to.
  EXPECT_TRUE(bus.other->Sent().empty());
  EXPECT_EQ(bus.bus.Backend().OpenHandleCount(), 0);
}

TEST(Reconnection, WithoutLocationsTwoControllersAfterTheRestartAreAnErrorNeverASuccess) {
  // sim-1 never comes back; sim-2 answers with the image's version. Without locations it could
  // be taken for sim-1: the update fails instead.
  TwoControllers bus;
  WithoutLocations hid(bus.bus.Backend());
  const UpdateOutcome outcome = bus.Update(hid);
  EXPECT_EQ(outcome.kind, UpdateOutcomeKind::SeveralControllers);
  EXPECT_STREQ(OutcomeWord(outcome.kind), "several-controllers");
  EXPECT_EQ(UpdateOutcomeText(outcome), kUpdateErrorText);
  EXPECT_EQ(bus.bus.Backend().OpenHandleCount(), 0);
}

TEST(Reconnection, WithoutLocationsTheOnlyControllerInBootModeIsTakenAsEver) {
  TwoControllers bus;
  bus.updated->SetRestartBehaviour({});
  bus.other->Unplug();
  WithoutLocations hid(bus.bus.Backend());
  EXPECT_EQ(bus.Update(hid).kind, UpdateOutcomeKind::Success);
}

TEST(Reconnection, TheControllerBackAtItsLocationIsTakenWhateverComesBackFirst) {
  // sim-1 is back only at the third probe; sim-2 is there at every one.
  TwoControllers bus;
  bus.updated->SetRestartBehaviour({});
  EXPECT_EQ(bus.Update(bus.bus.Backend()).kind, UpdateOutcomeKind::Success);
  EXPECT_TRUE(bus.other->Sent().empty());
  EXPECT_EQ(bus.updated->Sent(sim::kVersionRequestCommand).size(), 2U);  // before and after the update
}

}  // namespace
}  // namespace ombrix::testing
