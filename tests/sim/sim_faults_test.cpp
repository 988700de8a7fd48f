// Scripted faults: when they strike and what the host sees of each.
#include "sim_test_support.h"

namespace ombrix::sim::testing {
namespace {

using Faults = SimFixture;

// after is how many matching commands pass before the fault begins, and times how many it then
// strikes: 0 strikes none, -1 has no end. With after 1 and times 2, the second and third requests
// go unanswered.
struct Schedule {
  int after;
  int times;
  std::vector<bool> answered;  // for five PID requests in a row
};

TEST(FaultSchedule, AfterPassesThatManyThenTimesStrike) {
  const Schedule schedules[] = {
      {0, 1, {false, true, true, true, true}},
      {1, 2, {true, false, false, true, true}},
      {2, -1, {true, true, false, false, false}},
      {0, 0, {true, true, true, true, true}},
  };
  for (const Schedule& schedule : schedules) {
    VirtualClock clock;
    SimController controller(clock);
    SimBackend backend(clock);
    backend.AddStandardBus(controller);
    HidDevice device = backend.Open(SimBackend::BootLoaderPath(controller)).device;
    controller.AddFault({.kind = FaultKind::NoAnswer, .command = 8, .after = schedule.after, .times = schedule.times});
    std::vector<bool> answered;
    for (int i = 0; i < 5; ++i) {
      std::unique_ptr<PendingWrite> pending;
      ASSERT_EQ(device.Write(PidRequest(), milliseconds{10}, pending), IoStatus::Done);
      std::unique_ptr<PendingWrite> other;  // another command must not count against the fault
      device.Write(Command(0xC1, 0, 0, 0), milliseconds{10}, other);
      Report answer{};
      answered.push_back(device.Read(answer, milliseconds{3000}) == IoStatus::Done && Echo(answer) == 8);
      while (device.Read(answer, milliseconds{0}) == IoStatus::Done) {
      }
    }
    EXPECT_EQ(answered, schedule.answered) << "after " << schedule.after << " times " << schedule.times;
  }
}

TEST_F(Faults, NoAnswerStillCarriesTheCommandOut) {
  controller.AddFault({.kind = FaultKind::NoAnswer, .command = 4});
  // One programmed byte makes the erase visible, since erased flash reads 0xFF.
  controller.SetFlash(0, {0});
  ASSERT_EQ(Send(Erase(0)), IoStatus::Done);
  EXPECT_FALSE(Receive());
  EXPECT_EQ(clock.Now(), milliseconds{3000});  // the read waited its whole time on the clock
  EXPECT_EQ(controller.Flash()[0], 0xFF);
}

// Unless times says otherwise a fault strikes once, so each one here is used up by the exchange
// that follows it and the next can name the same command.
TEST_F(Faults, AnswerBendingFaults) {
  controller.AddFault({.kind = FaultKind::LateAnswer, .command = 8, .delay = milliseconds{700}});
  ASSERT_EQ(Send(PidRequest()), IoStatus::Done);
  ASSERT_TRUE(Receive());
  EXPECT_EQ(clock.Now(), milliseconds{700});

  controller.AddFault({.kind = FaultKind::WrongEcho, .command = 0xC1});
  // The bent echo is the command plus one: 0xC1 comes back as 0xC2.
  EXPECT_EQ(Echo(*Ask(Command(0xC1, 0, 0, 0))), 0xC2);
  EXPECT_EQ(controller.BeginCount(), 1);  // taken all the same

  controller.AddFault({.kind = FaultKind::OverlongLength, .command = 8, .length = 60});
  const Report overlong = *Ask(PidRequest());
  // The answer claims 60 bytes, more than the 46 a command may state. The real word still leads
  // the data, and the last byte of the report is filler.
  EXPECT_EQ(AnswerLength(overlong), 60);
  EXPECT_EQ(AnswerWord(overlong), 0xC3BE);
  EXPECT_EQ(overlong[63], 0xEE);

  controller.AddFault({.kind = FaultKind::ForeignAnswers, .command = 0xC3, .count = 2});
  ASSERT_EQ(Send(CrcRequest(0, 16)), IoStatus::Done);
  // Both foreign answers come ahead of the real one and echo 8, so a host that takes the first
  // answer without looking at the echo gets the wrong one.
  EXPECT_EQ(Echo(*Receive()), 8);
  EXPECT_EQ(Echo(*Receive()), 8);
  const Report own = *Receive();
  EXPECT_EQ(Echo(own), 0xC3);
  EXPECT_EQ(Status(own), 0);
}

TEST_F(Faults, StrayCopyOfAnAnswerWaitsForTheNextRead) {
  controller.AddFault({.kind = FaultKind::StrayAnswer, .command = 0xC3});
  controller.AddFault({.kind = FaultKind::StrayAnswer, .command = 8, .delay = milliseconds{200}});
  const Report crc = *Ask(CrcRequest(0, 16));
  EXPECT_EQ(Receive(milliseconds{0}), crc);  // already there, with the answer
  const Report pid = *Ask(PidRequest());
  EXPECT_FALSE(Receive(milliseconds{199}));
  EXPECT_EQ(Receive(milliseconds{1}), pid);
  EXPECT_EQ(controller.Sent().size(), 2U);
}

TEST_F(Faults, AnswersKeepTheOrderOfTheirCommands) {
  // A boot loader busy with a late erase answers the next command only after it: the resend
  // of an exchange that gave up on the late answer gets its answer right behind that one.
  controller.AddFault({.kind = FaultKind::LateAnswer, .command = 4, .delay = milliseconds{4000}});
  ASSERT_EQ(Send(Erase(0)), IoStatus::Done);
  EXPECT_FALSE(Receive());
  ASSERT_EQ(Send(Erase(0)), IoStatus::Done);
  ASSERT_TRUE(Receive());
  EXPECT_EQ(clock.Now(), milliseconds{4000});
  const std::optional<Report> second = Receive(milliseconds{0});
  ASSERT_TRUE(second);
  EXPECT_EQ(Echo(*second), 4);
  EXPECT_EQ(controller.EraseCount(), 2);
}

TEST_F(Faults, RefusalsLeaveTheFlashAlone) {
  controller.SetFlash(0, std::vector<std::uint8_t>(3 * 4096, 0x00));
  // The first fault strikes by address and without end, the second by count. The refused erase at
  // 4096 still counts for the second: it and the erase at 0 are the two that pass, and the third
  // erase is answered Busy.
  controller.AddFault({.kind = FaultKind::Refuse, .command = 4, .times = -1, .addressFrom = 4096, .addressTo = 8192});
  controller.AddFault({.kind = FaultKind::NonZeroWord, .command = 4, .after = 2});
  EXPECT_EQ(StatusOf(Erase(0)), 0);
  EXPECT_EQ(StatusOf(Erase(4096)), static_cast<std::uint16_t>(SimStatus::Refused));
  EXPECT_EQ(StatusOf(Erase(8192)), static_cast<std::uint16_t>(SimStatus::Busy));
  EXPECT_EQ(controller.ErasedBlocks(), std::vector<std::uint32_t>{0});
  EXPECT_EQ(controller.Flash()[4096], 0x00);
  EXPECT_EQ(controller.Flash()[8192], 0x00);
  // A range-narrowed fault never hits reports that carry no address.
  controller.AddFault({.kind = FaultKind::Refuse, .times = -1, .addressFrom = 0, .addressTo = 4096});
  // The fault set just above names no command, so only its address range keeps it from striking
  // this one.
  EXPECT_EQ(StatusOf(Command(0xC1, 0, 0, 0)), 0);
}

TEST_F(Faults, CorruptWriteIsAnsweredAsGood) {
  controller.AddFault({.kind = FaultKind::CorruptWrite, .command = 3});
  EXPECT_EQ(StatusOf(Write(0, {0x10, 0x20})), 0);
  // Only the first byte is changed, 0x10 to 0x11. The status is 0 as for a good write, so the host
  // can find out only by checking the contents, as with a CRC request.
  EXPECT_EQ(controller.Flash()[0], 0x11);
  EXPECT_EQ(controller.Flash()[1], 0x20);
}

TEST_F(Faults, UnplugAtACommandKillsTheHandleForGood) {
  controller.AddFault({.kind = FaultKind::Unplug, .after = 2});
  EXPECT_TRUE(Ask(PidRequest()));
  EXPECT_TRUE(Ask(PidRequest()));
  EXPECT_EQ(Send(Erase(0)), IoStatus::Done);
  EXPECT_FALSE(controller.Present());
  Report answer{};
  EXPECT_EQ(handle.Read(answer, milliseconds{3000}), IoStatus::Gone);
  EXPECT_EQ(controller.EraseCount(), 0);
  controller.Plug();
  EXPECT_EQ(Send(PidRequest()), IoStatus::Gone);
  handle = OpenController();
  EXPECT_TRUE(Ask(PidRequest()));
}

TEST_F(Faults, WriteThatNeverEndsIsCancelledAndNeverArrives) {
  controller.AddFault({.kind = FaultKind::WriteStaysPending, .command = 0xC1});
  {
    std::unique_ptr<PendingWrite> pending;
    EXPECT_EQ(handle.Write(Command(0xC1, 0, 0, 0), milliseconds{10}, pending), IoStatus::TimedOut);
    ASSERT_TRUE(pending);
    EXPECT_EQ(clock.Now(), milliseconds{10});
    EXPECT_FALSE(Receive());
  }
  EXPECT_EQ(backend.PendingWritesCancelled(), 1);
  EXPECT_EQ(controller.BeginCount(), 0);
  EXPECT_EQ(controller.Sent(0xC1).size(), 1u);  // the host did send it
}

TEST_F(Faults, SlowWriteReachesTheBootLoaderLate) {
  controller.AddFault({.kind = FaultKind::WriteStaysPending, .command = 0xC1, .times = 2, .delay = milliseconds{25}});
  {
    std::unique_ptr<PendingWrite> pending;
    EXPECT_EQ(handle.Write(Command(0xC1, 0, 0, 0), milliseconds{10}, pending), IoStatus::TimedOut);
    const std::optional<Report> answer = Receive();  // the answer is awaited all the same
    ASSERT_TRUE(answer);
    EXPECT_EQ(Echo(*answer), 0xC1);
    EXPECT_EQ(clock.Now(), milliseconds{25});
  }
  EXPECT_EQ(backend.PendingWritesCancelled(), 0);  // it had ended: nothing to cancel
  std::unique_ptr<PendingWrite> pending;
  EXPECT_EQ(handle.Write(Command(0xC1, 0, 0, 0), milliseconds{100}, pending), IoStatus::Done);
  EXPECT_FALSE(pending);
  EXPECT_EQ(controller.BeginCount(), 2);
}

TEST_F(Faults, VersionRequestCanBeFaultedByItsCommandField) {
  controller.AddFault({.kind = FaultKind::WrongEcho, .command = kVersionRequestCommand});
  const Report answer = *Ask(VersionRequest());
  // A version answer carries its marker 0x22 where others have their echo, so here the fault bends
  // the marker.
  EXPECT_NE(answer[1], 0x22);
  // The fault has been used up, and the next answer is whole again.
  EXPECT_EQ((*Ask(VersionRequest()))[1], 0x22);
}

}  // namespace
}  // namespace ombrix::sim::testing
