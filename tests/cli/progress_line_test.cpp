// The progress line's text, which people read and scripts parse (ombrix-update(1) documents
// the plain form): figures not known yet, rounding of the time left, phases with and without
// a block.
#include <gtest/gtest.h>

#include "cli/progress/line_text.h"

namespace ombrix::cli {
namespace {

using std::chrono::milliseconds;

struct LineCase {
  ProgressView view;
  const char* bar;
  const char* plain;
};

TEST(ProgressLine, BarAndPlainFormsSayTheSame) {
  const std::vector<LineCase> cases = {
      {{.percent = 33, .phase = UpdatePhase::Writing, .block = 5, .blocks = 16, .bytesPerSecond = 21811.2,
        .timeLeft = milliseconds{2001}},
       "[#########---------------------]  33%  writing block 5/16  21.3 KiB/s  0:03 left",
       "progress 33% phase=writing block=5/16 speed=21.3KiB/s left=3s"},
      {{.percent = 0, .phase = UpdatePhase::Comparing, .block = 1, .blocks = 16},
       "[------------------------------]   0%  comparing block 1/16",
       "progress 0% phase=comparing block=1/16 speed=- left=-"},
      {{.percent = 100, .phase = UpdatePhase::WaitingForController, .blocks = 16, .attempt = 3, .bytesPerSecond = 1024.0,
        .timeLeft = milliseconds{0}},
       "[##############################] 100%  waiting for the controller, probe 3  1.0 KiB/s  0:00 left",
       "progress 100% phase=waiting block=- attempt=3 speed=1.0KiB/s left=0s"},
      {{.percent = 40, .phase = UpdatePhase::Comparing, .notAnswering = true, .block = 7, .blocks = 16, .attempt = 1, .tries = 3,
        .timeLeft = milliseconds{61500}},
       "[############------------------]  40%  controller not answering, attempt 2 of 3  1:02 left",
       "progress 40% phase=not-answering block=7/16 attempt=1 tries=3 speed=- left=62s"},
      {{.percent = 40, .phase = UpdatePhase::Comparing, .notAnswering = true, .block = 7, .blocks = 16, .attempt = 3, .tries = 3},
       "[############------------------]  40%  controller not answering after 3 attempts",
       "progress 40% phase=not-answering block=7/16 attempt=3 tries=3 speed=- left=-"},
      {{.percent = 140, .phase = UpdatePhase::Restarting}, "[##############################] 100%  restarting",
       "progress 100% phase=restarting block=- speed=- left=-"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(BarLine(c.view), c.bar);
    EXPECT_EQ(PlainLine(c.view), c.plain);
  }
}

TEST(ProgressLine, FinalLineGivesBlocksBytesAndTime) {
  EXPECT_EQ(FinalLine(4, 16, 16384, milliseconds{2449}), "rewrote 4 of 16 blocks, 16384 bytes, in 2.4 s");
  EXPECT_EQ(FinalLine(0, 16, 0, milliseconds{150}), "rewrote 0 of 16 blocks, 0 bytes, in 0.1 s");
}

}  // namespace
}  // namespace ombrix::cli
