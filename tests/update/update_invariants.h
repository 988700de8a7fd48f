#pragma once
// What must hold after any update run, however it ended, and the run that must complete after
// it: shared by the tests that inject faults into whole updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "update/update_rig.h"

namespace ombrix::testing {

inline bool FlashHoldsPayload(const std::vector<std::uint8_t>& flash, const std::vector<std::uint8_t>& payload) {
  return flash.size() >= payload.size() && std::equal(payload.begin(), payload.end(), flash.begin());
}

// The update was declared complete to the boot loader only over a flash equal to the image;
// success was reported only with the flash equal to the image and the image's version back;
// every handle the run opened is closed. `textsBefore`: boxes shown before this run.
inline void ExpectRunWasSafe(UpdateRig& rig, std::size_t textsBefore = 0) {
  const std::vector<std::vector<std::uint8_t>> ends = rig.controller.FlashAtEachEnd();
  for (std::size_t i = 0; i < ends.size(); ++i)
    EXPECT_TRUE(FlashHoldsPayload(ends[i], rig.payload)) << "EndUpdate #" << i << " reached a flash unlike the image";

  const std::vector<std::string> texts = rig.messages.Texts();
  const bool success = std::find(texts.begin() + static_cast<std::ptrdiff_t>(textsBefore), texts.end(),
                                 kUpdateSuccessText) != texts.end();
  if (success) {
    EXPECT_TRUE(FlashHoldsPayload(rig.controller.Flash(), rig.payload)) << "success over a flash unlike the image";
    EXPECT_EQ(rig.controller.Version(), rig.header.VersionValue()) << "success with another version back";
  }
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

// The user plugs the controller in again, if it is not there, some seconds after the run ended;
// its faults are gone. From whatever the run left, a new update must complete.
// `run` runs the worker (on this thread when empty).
inline void ExpectHealthyRunCompletes(UpdateRig& rig, const std::function<void(UpdateRig&)>& run = {}) {
  rig.clock.Sleep(std::chrono::seconds{10});  // answers still on their way arrive meanwhile
  rig.controller.ClearFaults();
  rig.controller.SetRestartBehaviour({});
  if (!rig.controller.Present()) rig.controller.Plug();
  const std::size_t textsBefore = rig.messages.Texts().size();

  if (run) run(rig);
  else rig.RunWorker();

  const std::vector<std::string> texts = rig.messages.Texts();
  EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(textsBefore), texts.end()),
            std::vector<std::string>{kUpdateSuccessText})
      << "the run after it did not complete";
  ExpectRunWasSafe(rig, textsBefore);
}

}  // namespace ombrix::testing
