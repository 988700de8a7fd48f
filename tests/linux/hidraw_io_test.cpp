// Report I/O on a fake hidraw node: the round trip, the bounds, and a device that goes away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "fake_hidraw.h"
#include "platform/linux/hidraw_backend.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kLoaderPath[] = "/dev/hidraw1";

// The product id query as the exchange builds it: report 0x81, command 8, no data (crc 0xFFFF).
Report ProductIdQuery() {
  Report report(64, 0);
  report[0] = 0x81;
  report[1] = 0x05;
  report[2] = 8;
  report[8] = 0xFF;
  report[9] = 0xFF;
  return report;
}

class HidrawIo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bed.Add({.number = 0, .usbInterface = "00"}));
    ASSERT_TRUE(bed.Add({.number = 1, .usbInterface = "02"}));
    device = backend.Open(kLoaderPath).device;
    ASSERT_TRUE(device);
  }
  void TearDown() override { device.Close(); }

  FakeHidrawBed bed;
  HidrawBackend backend;
  HidDevice device;
};

TEST_F(HidrawIo, RoundTripWithTheBootLoader) {
  FakeBootLoader loader(bed.DeviceEnd(1), FakeBootLoader::AnswerProductId);
  const Report query = ProductIdQuery();
  std::unique_ptr<PendingWrite> pending;
  ASSERT_EQ(device.Write(query, 1000ms, pending), IoStatus::Done);
  EXPECT_EQ(pending, nullptr);

  // Room for more than one report: the bytes past the report stay as they were.
  std::vector<std::uint8_t> buffer(70, 0xEE);
  ASSERT_EQ(device.Read(buffer, 3000ms), IoStatus::Done);
  const Report expected = *FakeBootLoader::AnswerProductId(query);
  EXPECT_EQ(Report(buffer.begin(), buffer.begin() + 64), expected);
  EXPECT_EQ(Report(buffer.begin() + 64, buffer.end()), Report(6, 0xEE));
  // 02 00 00 00 08 00 02 00 ... BE C3: report id 2 first, as hidraw gives numbered reports.
  EXPECT_EQ(buffer[0], 2);
  EXPECT_EQ(buffer[18], 0xBE);
  EXPECT_EQ(buffer[19], 0xC3);

  ASSERT_EQ(loader.Requests().size(), 1U);
  EXPECT_EQ(loader.Requests()[0], query);  // report id 0x81 in byte 0, all 64 bytes
}

TEST_F(HidrawIo, ReportsCarryEveryByteValueBothWays) {
  // The boot loader sends each report back; four reports hold the values 0..255.
  FakeBootLoader loader(bed.DeviceEnd(1), [](const Report& request) { return std::optional<Report>(request); });
  for (unsigned first = 0; first < 256; first += 64) {
    Report report(64);
    for (unsigned i = 0; i < 64; ++i) report[i] = static_cast<std::uint8_t>(first + i);
    std::unique_ptr<PendingWrite> pending;
    ASSERT_EQ(device.Write(report, 1000ms, pending), IoStatus::Done);
    Report back(64, 0);
    ASSERT_EQ(device.Read(back, 3000ms), IoStatus::Done);
    EXPECT_EQ(back, report) << "from " << first;
  }
}

TEST_F(HidrawIo, ReadThatGetsNothingEndsAtItsBoundAndLeavesTheBuffer) {
  std::vector<std::uint8_t> buffer(64, 0xEE);
  const auto start = Clock::now();
  EXPECT_EQ(device.Read(buffer, 150ms), IoStatus::TimedOut);
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 150ms);
  EXPECT_LT(waited, 2500ms);  // the bound given, not the exchange's 3000 ms nor forever
  EXPECT_EQ(buffer, Report(64, 0xEE));

  // The node is still usable: an answer that comes later is read whole by the next read.
  const Report late = *FakeBootLoader::AnswerProductId(ProductIdQuery());
  ASSERT_EQ(write(bed.DeviceEnd(1), late.data(), late.size()), 64);
  EXPECT_EQ(device.Read(buffer, 3000ms), IoStatus::Done);
  EXPECT_EQ(buffer, late);
}

TEST_F(HidrawIo, DiscardTakesAwayWhatWaitsAndNothingThatComesLater) {
  const Report stray = *FakeBootLoader::AnswerProductId(ProductIdQuery());
  Report three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), stray.begin(), stray.end());
  ASSERT_EQ(write(bed.DeviceEnd(1), three.data(), three.size()), 192);
  // The fake node is a terminal, which hands bytes on to our end a moment later; on hidraw a
  // report is there whole or not at all.
  std::this_thread::sleep_for(100ms);
  std::vector<std::uint8_t> buffer(64, 0xEE);
  // The first is read as usual; the discard leaves none of the others.
  ASSERT_EQ(device.Read(buffer, 3000ms), IoStatus::Done);
  const auto start = Clock::now();
  device.DiscardInput();
  EXPECT_LT(Clock::now() - start, 1s);  // it waits for nothing
  EXPECT_EQ(device.Read(buffer, 100ms), IoStatus::TimedOut);
  device.DiscardInput();  // nothing waiting: returns at once all the same

  // The answer to a request written after the discard is read as usual.
  FakeBootLoader loader(bed.DeviceEnd(1), FakeBootLoader::AnswerProductId);
  std::unique_ptr<PendingWrite> pending;
  ASSERT_EQ(device.Write(ProductIdQuery(), 1000ms, pending), IoStatus::Done);
  ASSERT_EQ(device.Read(buffer, 3000ms), IoStatus::Done);
  EXPECT_EQ(buffer, stray);
}

TEST_F(HidrawIo, DeviceThatGoesAwayMidReadIsGoneWithoutWaitingOut) {
  std::vector<std::uint8_t> buffer(64, 0xEE);
  const auto start = Clock::now();
  std::future<IoStatus> read =
      std::async(std::launch::async, [&] { return device.Read(buffer, 20000ms); });
  std::this_thread::sleep_for(100ms);  // the read is waiting (it ends as Gone either way)
  bed.Unplug(1);
  ASSERT_EQ(read.wait_for(10s), std::future_status::ready) << "the read hangs after the unplug";
  EXPECT_EQ(read.get(), IoStatus::Gone);
  EXPECT_LT(Clock::now() - start, 10s);

  // Whatever comes next on the handle says Gone at once too.
  std::unique_ptr<PendingWrite> pending;
  EXPECT_EQ(device.Write(ProductIdQuery(), 10ms, pending), IoStatus::Gone);
  EXPECT_EQ(device.Read(buffer, 3000ms), IoStatus::Gone);
  EXPECT_EQ(pending, nullptr);
}

TEST_F(HidrawIo, WriteThatTheNodeDoesNotTakeEndsAtItsBound) {
  // Nobody reads the device end: once its buffer is full the node takes no more reports.
  const Report query = ProductIdQuery();
  std::unique_ptr<PendingWrite> pending;
  IoStatus status = IoStatus::Done;
  for (int i = 0; i < 100000 && status == IoStatus::Done; ++i) status = device.Write(query, 10ms, pending);
  EXPECT_EQ(status, IoStatus::TimedOut);
  // A write the node has not taken within its wait may be handed over; it ends by its own bound.
  pending.reset();
}

TEST_F(HidrawIo, AClosedDeviceFailsWithoutIo) {
  std::vector<std::uint8_t> buffer(64, 0xEE);
  std::unique_ptr<PendingWrite> pending;
  HidDevice closed = std::move(device);
  closed.Close();
  for (const HidDevice* empty : {&device, &closed}) {
    EXPECT_EQ(empty->Read(buffer, 10ms), IoStatus::Gone);
    EXPECT_EQ(empty->Write(buffer, 10ms, pending), IoStatus::Gone);
    empty->DiscardInput();  // ignored
    EXPECT_FALSE(empty->GetAttributes());
  }
  EXPECT_EQ(buffer, Report(64, 0xEE));
}

}  // namespace
}  // namespace ombrix::testing
