// The controller on the bus: restart and re-enumeration, answers reaching every handle, and the
// interface list with its faults.
#include "sim_test_support.h"

namespace ombrix::sim::testing {
namespace {

using Bus = SimFixture;

TEST_F(Bus, RestartAnswersLeavesAndReturnsWithTheEndedVersion) {
  ASSERT_EQ(StatusOf(EndUpdate(4096, 231)), 0);
  const std::optional<Report> answer = Ask(Restart());
  ASSERT_TRUE(answer);
  EXPECT_EQ(Echo(*answer), 7);
  EXPECT_TRUE(controller.Present());  // its answer goes out before it drops off
  clock.Sleep(kRestartLeaveDelay);
  EXPECT_FALSE(controller.Present());
  // Its interfaces are not listed while it is away; the other devices' move up.
  std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
  InterfaceDescription described;
  EXPECT_EQ(list->GetInterface(2, described), InterfaceList::Entry::Ok);
  EXPECT_EQ(described.path, "usb-1209-c3a7/if2");
  EXPECT_EQ(list->GetInterface(3, described), InterfaceList::Entry::Missing);
  clock.Sleep(milliseconds{1499});
  EXPECT_FALSE(controller.Present());
  clock.Sleep(milliseconds{1});
  EXPECT_TRUE(controller.Present());
  EXPECT_EQ(controller.Version(), 231u);

  // The handle of the old enumeration stays dead; a fresh open reaches the controller.
  Report buffer{};
  EXPECT_EQ(Send(PidRequest()), IoStatus::Gone);
  EXPECT_EQ(handle.Read(buffer, milliseconds{10}), IoStatus::Gone);
  EXPECT_FALSE(handle.GetAttributes());
  handle = OpenController();
  ASSERT_TRUE(handle);
  EXPECT_EQ(GetLe32(&(*Ask(VersionRequest()))[2]), 231u);
}

TEST_F(Bus, RestartBehaviourIsUsedOnce) {
  controller.SetRestartBehaviour({.version = 0x00010005, .reportedProductId = 0x1234});
  ASSERT_TRUE(Ask(Restart()));
  clock.Sleep(milliseconds{2000});
  EXPECT_EQ(controller.Version(), 0x00010005u);
  EXPECT_EQ(controller.ReportedProductId(), 0x1234);

  controller.SetRestartBehaviour({.comesBack = false});
  handle = OpenController();
  ASSERT_TRUE(Ask(Restart()));
  clock.Sleep(milliseconds{60000});
  EXPECT_FALSE(controller.Present());
  EXPECT_FALSE(OpenController());
  controller.Plug();  // a user plugs it in again
  handle = OpenController();
  ASSERT_TRUE(Ask(Restart()));
  clock.Sleep(milliseconds{2000});
  EXPECT_TRUE(controller.Present());  // later restarts come back as usual
  EXPECT_EQ(controller.RestartCount(), 3);
}

TEST_F(Bus, EveryHandleSeesEveryAnswerFromItsOpeningOn) {
  ASSERT_TRUE(Ask(Command(0xC1, 0, 0, 0)));
  HidDevice second = OpenController();
  ASSERT_TRUE(second);
  ASSERT_EQ(Send(PidRequest(), second), IoStatus::Done);
  EXPECT_EQ(Echo(*Receive(second)), 8);  // not the answer from before it was opened
  EXPECT_EQ(Echo(*Receive(handle)), 8);  // the first handle sees the second one's answer
  EXPECT_FALSE(Receive(handle, milliseconds{0}));
}

TEST_F(Bus, DiscardingInputEmptiesOnlyThatHandlesQueue) {
  HidDevice second = OpenController();
  ASSERT_EQ(Send(PidRequest()), IoStatus::Done);
  ASSERT_EQ(Send(Command(0xC1, 0, 0, 0)), IoStatus::Done);
  handle.DiscardInput();
  EXPECT_FALSE(Receive(handle, milliseconds{0}));
  EXPECT_EQ(Echo(*Receive(second, milliseconds{0})), 8);  // the other handle keeps its own
  // Only what had arrived is gone: an answer still on its way reaches the handle afterwards.
  controller.AddFault({.kind = FaultKind::LateAnswer, .command = 8, .delay = milliseconds{100}});
  ASSERT_EQ(Send(PidRequest()), IoStatus::Done);
  handle.DiscardInput();
  EXPECT_EQ(Echo(*Receive(handle)), 8);
}

TEST_F(Bus, AHandleKeepsOnlyTheLast32Answers) {
  for (std::uint32_t i = 0; i < 40; ++i) ASSERT_EQ(Send(Erase(i * 4096)), IoStatus::Done);
  int received = 0;
  std::optional<Report> first;
  while (std::optional<Report> answer = Receive(milliseconds{0})) {
    if (!first) first = answer;
    ++received;
  }
  EXPECT_EQ(received, 32);
  EXPECT_EQ(controller.AnswerCount(), 40u);
  EXPECT_EQ(controller.ErasedBlocks()[8], 8u * 4096);  // all 40 were carried out
  EXPECT_EQ(*first, controller.Transcript()[2 * 8 + 1].bytes);  // the 9th answer is the oldest kept
}

TEST_F(Bus, StandardBusListsDecoysAndTheController) {
  std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
  ASSERT_TRUE(list);
  std::vector<InterfaceDescription> listed;
  InterfaceDescription described;
  for (std::uint32_t i = 0; list->GetInterface(i, described) == InterfaceList::Entry::Ok; ++i) listed.push_back(described);
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[4].path, "sim-1/if2");
  EXPECT_EQ(listed[4].interfaceNumber, 2);
  EXPECT_EQ(listed[4].location, "sim-1");
  EXPECT_EQ(listed[1].path, "sim-1/if0");
  EXPECT_EQ(listed[2].interfaceNumber, std::nullopt);  // the boot ids, not on USB
  for (const InterfaceDescription& each : listed) EXPECT_EQ(each.ids, std::nullopt) << each.path;
  EXPECT_EQ(backend.ExaminedIndices(), (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  std::vector<std::string> paths;
  for (const InterfaceDescription& each : listed) paths.push_back(each.path);

  // Decoys open, tell their ids, take reports and never answer.
  HidDevice decoy = backend.Open(paths[3]).device;
  ASSERT_TRUE(decoy);
  const std::optional<UsbIds> ids = decoy.GetAttributes();
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->vendorId, 0x1209);
  EXPECT_EQ(ids->productId, 0xC3A7);
  EXPECT_EQ(Send(PidRequest(), decoy), IoStatus::Done);
  const milliseconds before = clock.Now();
  EXPECT_FALSE(Receive(decoy));
  EXPECT_EQ(clock.Now() - before, milliseconds{3000});

  EXPECT_EQ(backend.OpenHandleCount(), 2);
  decoy.Close();
  decoy.Close();  // closed once: the value is empty now
  EXPECT_EQ(backend.OpenHandleCount(), 1);
  EXPECT_TRUE(backend.Open(paths[3]).Opened());  // and closed again as the result goes
  EXPECT_EQ(backend.OpenHandleCount(), 1);
  EXPECT_EQ(backend.OpenedPaths().size(), 3u);
}

TEST_F(Bus, ListFaults) {
  backend.SetListUnavailable(true);
  EXPECT_FALSE(backend.ListInterfaces());
  backend.SetListUnavailable(false);
  backend.FailAllocationAt(1);
  backend.FailDetailAt(3);
  backend.FailOpen(ControllerPath());
  std::unique_ptr<InterfaceList> list = backend.ListInterfaces();
  InterfaceDescription described;
  EXPECT_EQ(list->GetInterface(0, described), InterfaceList::Entry::Ok);
  EXPECT_EQ(list->GetInterface(1, described), InterfaceList::Entry::AllocationFailed);
  EXPECT_EQ(described.path, "");
  EXPECT_EQ(list->GetInterface(3, described), InterfaceList::Entry::DetailFailed);
  EXPECT_EQ(list->GetInterface(4, described), InterfaceList::Entry::Ok);
  const std::string path = described.path;
  EXPECT_EQ(list->GetInterface(200, described), InterfaceList::Entry::Missing);
  EXPECT_FALSE(backend.Open(path).Opened());
  EXPECT_FALSE(backend.Open("nothing/if2").Opened());
}

TEST_F(Bus, WrongSizedWriteFails) {
  std::unique_ptr<PendingWrite> pending;
  const std::uint8_t shortReport[63] = {0x81, 0x05, 0x08};
  EXPECT_EQ(handle.Write(shortReport, milliseconds{10}, pending), IoStatus::Gone);
  EXPECT_TRUE(controller.Sent().empty());
}

}  // namespace
}  // namespace ombrix::sim::testing
