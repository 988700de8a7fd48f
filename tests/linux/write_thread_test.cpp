// A write the kernel holds (hidraw on USB holds write() until the device takes the report, up
// to 5 s) must not hold the exchange past its bound: it is handed over as a PendingWrite.
#include "platform/linux/write_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace ombrix::linux_platform {
namespace {

using std::chrono::milliseconds;

TEST(WriteOnOwnThread, AWriteThatEndsInTimeGivesItsStatusAndNothingPending) {
  for (const IoStatus status : {IoStatus::Done, IoStatus::Gone, IoStatus::TimedOut}) {
    std::unique_ptr<PendingWrite> pending;
    EXPECT_EQ(WriteOnOwnThread([status] { return status; }, milliseconds{5000}, pending), status);
    EXPECT_EQ(pending, nullptr);
  }
}

TEST(WriteOnOwnThread, AHeldWriteIsHandedOverAndItsEndAwaited) {
  std::promise<void> deviceTakesIt;
  std::shared_future<void> taken = deviceTakesIt.get_future().share();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<PendingWrite> pending;
  // The held write ends by itself after 20 s at the latest, so a wrong implementation fails
  // instead of hanging.
  const IoStatus status = WriteOnOwnThread(
      [taken, ended] {
        taken.wait_for(std::chrono::seconds{20});
        ended->store(true);
        return IoStatus::Done;
      },
      milliseconds{10}, pending);
  EXPECT_EQ(status, IoStatus::TimedOut);
  ASSERT_NE(pending, nullptr);
  EXPECT_FALSE(ended->load());  // still held when the wait ended
  deviceTakesIt.set_value();
  pending.reset();  // awaits the end
  EXPECT_TRUE(ended->load());
}

}  // namespace
}  // namespace ombrix::linux_platform
