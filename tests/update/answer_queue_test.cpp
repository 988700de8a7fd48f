// Reports left waiting on the worker's handle: an answer that came after its exchange had given
// up on it, and a report nobody asked for. Answers carry only the command code, so either one,
// read as the answer to the next request, would put every later exchange one answer behind.
#include <gtest/gtest.h>

#include "device/flash_commands.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;
using sim::Fault;
using sim::FaultKind;

struct QueueCase {
  const char* name;
  Fault fault;
  friend void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }
};

class AnswerQueueTest : public ::testing::TestWithParam<QueueCase> {};

TEST_P(AnswerQueueTest, MultiBlockUpdateStillSucceeds) {
  UpdateRig rig;
  const ImageShape image{.imageSize = 3 * 4096 + 100};
  rig.StoreImage(image);
  // Block 1 already holds the image: two comparisons of the same command follow each other,
  // where an answer left over from the one before would be taken for this one's.
  rig.controller.SetFlash(4096, std::vector<std::uint8_t>(rig.payload.begin() + 4096, rig.payload.begin() + 8192));
  rig.controller.AddFault(GetParam().fault);

  rig.RunWorker();

  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{" update success \n"});
  const std::vector<std::uint8_t> flash = rig.controller.Flash();
  EXPECT_TRUE(std::equal(rig.payload.begin(), rig.payload.end(), flash.begin()));
  EXPECT_EQ(rig.controller.Version(), VersionValue(image.version, image.beta));
}

INSTANTIATE_TEST_SUITE_P(
    LeftWaiting, AnswerQueueTest,
    ::testing::Values(
        // Past the 3000 ms read: the exchange resends, and the boot loader answers both.
        QueueCase{"erase answered 4 s late",
                  {.kind = FaultKind::LateAnswer, .command = command_code::kEraseFlash, .delay = 4000ms}},
        QueueCase{"comparison answered 4 s late",
                  {.kind = FaultKind::LateAnswer, .command = command_code::kCompareBlockCrc, .delay = 4000ms}},
        QueueCase{"stray copy of the first comparison's answer",
                  {.kind = FaultKind::StrayAnswer, .command = command_code::kCompareBlockCrc}},
        QueueCase{"stray copy of a piece's answer",
                  {.kind = FaultKind::StrayAnswer, .command = command_code::kWriteFirmware, .after = 5}}));

}  // namespace
}  // namespace ombrix::testing
