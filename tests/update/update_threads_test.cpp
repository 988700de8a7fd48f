// A whole update on a worker thread of its own while the interface thread keeps handling
// device changes and clicks, as the dialog does. Run under ThreadSanitizer, this shows that
// nothing the two share is touched by both without order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

TEST(UpdateThreadsTest, HotPlugAndClicksDuringAWorkerThreadsUpdateLeaveItAloneAndTheButtonDisabled) {
  UpdateRig rig;
  rig.StoreImage({.imageSize = 64 * 1024});

  std::atomic<int> interfaceEvents{0};
  std::atomic<bool> workerEnded{false};
  // The worker holds at its first position until the interface thread has handled events, so
  // the two are sure to overlap however the threads are scheduled.
  rig.progress.onProgress = [&interfaceEvents](int) {
    while (interfaceEvents.load() < 3) std::this_thread::yield();
  };
  std::thread worker;
  rig.worker.start = [&](UpdateJob job) {
    worker = std::thread([&rig, &workerEnded](UpdateJob handed) {
      rig.parts.UpdateWorker(std::move(handed));
      workerEnded = true;
    }, std::move(job));
  };

  rig.selection.OnUsbUpdate();
  ASSERT_TRUE(worker.joinable());
  rig.chooser.choice = "/images/other.dat";  // a second click would choose another image
  while (!workerEnded) {
    rig.parts.session.DetectDevice();
    rig.selection.OnUsbUpdate();
    ++interfaceEvents;
    EXPECT_EQ(rig.controls.ButtonEnabled(), false);
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  worker.join();
  EXPECT_GE(interfaceEvents.load(), 3);
  EXPECT_EQ(rig.chooser.shown, 1);
  EXPECT_EQ(rig.controls.ButtonEnabled(), false);

  // The posted end reaches the interface thread: closing and a new update are allowed again.
  rig.parts.session.OnUpdateEnded();
  EXPECT_EQ(rig.controls.ButtonEnabled(), true);
  EXPECT_EQ(rig.messages.Texts().back(), kUpdateSuccessText);
  EXPECT_EQ(rig.progress.Positions().back(), 100);
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

}  // namespace
}  // namespace ombrix::testing
