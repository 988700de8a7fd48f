// An update cut off at any command: the controller leaves the bus as the k-th report reaches
// it, for every k from the first to the last that the update sends, so every phase is hit
// (begin, comparison, erase, write, verification, end, restart, the probe and the version
// query). Whatever that run left, a new run completes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "device/flash_commands.h"
#include "sim/sim_controller.h"
#include "update/update_invariants.h"

namespace ombrix::testing {
namespace {

std::string LastText(const UpdateRig& rig) {
  const std::vector<std::string> texts = rig.messages.Texts();
  return texts.empty() ? std::string() : texts.back();
}

TEST(InterruptedUpdate, UnplugAtEveryCommandThenANewRunCompletes) {
  std::map<std::uint32_t, int> struck;  // command code -> how many runs it cut off
  for (int k = 0;; ++k) {
    SCOPED_TRACE("unplugged at report #" + std::to_string(k));
    UpdateRig rig;
    // Two blocks, two comparisons in each pass: the first already holds the image, the second
    // (short, five pieces) is erased and written.
    rig.StoreImage({.imageSize = 4096 + 200});
    rig.controller.SetFlash(0, std::vector<std::uint8_t>(rig.payload.begin(), rig.payload.begin() + 4096));
    rig.controller.AddFault({.kind = sim::FaultKind::Unplug, .after = k});

    rig.RunWorker();

    const std::vector<Report> sent = rig.controller.Sent();
    if (sent.size() <= static_cast<std::size_t>(k)) {
      // The update sent fewer reports than k: it ran whole, without the unplug.
      EXPECT_EQ(LastText(rig), kUpdateSuccessText);
      break;
    }
    ++struck[GetLe32(&sent[static_cast<std::size_t>(k)][command_report::command])];
    EXPECT_EQ(sent.size(), static_cast<std::size_t>(k) + 1) << "a report reached a controller off the bus";
    EXPECT_NE(LastText(rig), kUpdateSuccessText);
    ExpectRunWasSafe(rig);
    ExpectHealthyRunCompletes(rig);
    if (::testing::Test::HasFailure()) break;
  }

  // Every phase was cut off at least once; the comparisons of both passes.
  using namespace command_code;
  for (const std::uint32_t command : {kBeginUpdate, kEraseFlash, kWriteFirmware, kEndUpdate, kRestartDevice,
                                      kGetDevicePid, sim::kVersionRequestCommand})
    EXPECT_GE(struck[command], 1) << std::hex << command;
  EXPECT_EQ(struck[kCompareBlockCrc], 4);
}

}  // namespace
}  // namespace ombrix::testing
