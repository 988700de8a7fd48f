// The progress line's text, which people read and scripts parse (ombrix-update(1) documents
// the plain form): figures not known yet, rounding of the time left, phases with and without
// a block.
#include <gtest/gtest.h>

#include "cli/progress/line_text.h"
#include "cli/terminal/line_fit.h"

namespace ombrix::cli {
namespace {

using std::chrono::milliseconds;

// One view with both texts it must give, so a change that alters only one form shows up beside the
// other.
struct LineCase {
  // Fields a case leaves out keep the defaults of ProgressView; a speed or time left not set there
  // counts as unknown.
  ProgressView view;
  // An unknown figure is left out here, while the plain form keeps its field and puts "-" in it.
  const char* bar;
  const char* plain;
};

TEST(ProgressLine, BarAndPlainFormsSayTheSame) {
  // In the first case 33% of 30 cells is 9.9, cut to 9 marks; 21811.2 / 1024 gives 21.3 KiB/s;
  // 2001 ms rounds up to 3 s. Further down, 61500 ms becomes 62 s, written 1:02 in the bar form.
  // With attempt = 1 the bar names the one under way, 2 of 3, while the plain form prints the raw
  // 1; once attempt equals tries the wording changes to "after 3 attempts". A percent of 140 is
  // held at 100.
  const std::vector<LineCase> cases = {
      {{.percent = 33, .phase = UpdatePhase::Writing, .block = 5, .blocks = 16, .bytesPerSecond = 21811.2,
        .timeLeft = milliseconds{2001}},
       "[#########---------------------]  33%  writing block 5/16  21.3 KiB/s  0:03 left",
       "progress 33% phase=writing block=5/16 speed=21.3KiB/s left=3s"},
      {{.percent = 0, .phase = UpdatePhase::Comparing, .block = 1, .blocks = 16},
       "[------------------------------]   0%  comparing block 1/16",
       "progress 0% phase=comparing block=1/16 speed=- left=-"},
      // After the programming pass the step alone: no full bar that looks like the end, no figures of the pass.
      {{.percent = 100, .phase = UpdatePhase::WaitingForController, .blocks = 16, .attempt = 3, .probes = 20,
        .bytesPerSecond = 1024.0, .timeLeft = milliseconds{0}},
       "100%  waiting for the controller 3 of 20",
       "progress 100% phase=waiting block=- attempt=3 speed=1.0KiB/s left=0s"},
      {{.percent = 40, .phase = UpdatePhase::Comparing, .notAnswering = true, .block = 7, .blocks = 16, .attempt = 1, .tries = 3,
        .timeLeft = milliseconds{61500}},
       "[############------------------]  40%  controller not answering, attempt 2 of 3  1:02 left",
       "progress 40% phase=not-answering block=7/16 attempt=1 tries=3 speed=- left=62s"},
      {{.percent = 40, .phase = UpdatePhase::Comparing, .notAnswering = true, .block = 7, .blocks = 16, .attempt = 3, .tries = 3},
       "[############------------------]  40%  controller not answering after 3 attempts",
       "progress 40% phase=not-answering block=7/16 attempt=3 tries=3 speed=- left=-"},
      {{.percent = 140, .phase = UpdatePhase::Restarting, .doNotUnplug = true}, "100%  restarting  do not unplug",
       "progress 100% phase=restarting block=- speed=- left=-"},
  };
  for (const LineCase& c : cases) {
    // Without a width or prefix the bar has its full 30 cells.
    EXPECT_EQ(BarLine(c.view), c.bar);
    EXPECT_EQ(PlainLine(c.view), c.plain);
  }
}

// A narrower terminal takes the bar's width first, then the figures, then the bar, then the
// step's long words, then the warning: the percent and the step stay.
TEST(ProgressLine, BarLineGivesWayInOrderAndKeepsPercentAndStep) {
  // With the full bar this view takes 95 columns, so only the 120 row shows it whole.
  const ProgressView writing{.percent = 33, .phase = UpdatePhase::Writing, .block = 5, .blocks = 16,
                             .doNotUnplug = true, .bytesPerSecond = 21811.2, .timeLeft = milliseconds{2001}};
  // At 90 columns the bar shrinks to 24 cells and the line takes 89. At 75, keeping the time left
  // would leave 9 cells, so the time goes and the bar gets 20; at 60 the speed goes too and 17
  // remain. The prefix counts towards the width: at 40 it turns "writing block 5/16" into "writing
  // 5/16". At 10 even the percent is cut.
  const struct {
    std::size_t columns;
    const char* prefix;
    const char* line;
  } cases[] = {
      {120, "", "[#########---------------------]  33%  writing block 5/16  21.3 KiB/s  0:03 left  do not unplug"},
      {90, "", "[#######-----------------]  33%  writing block 5/16  21.3 KiB/s  0:03 left  do not unplug"},
      {75, "", "[######--------------]  33%  writing block 5/16  21.3 KiB/s  do not unplug"},
      {60, "", "[#####------------]  33%  writing block 5/16  do not unplug"},
      {40, "", "33%  writing block 5/16  do not unplug"},
      {40, "sim-1  ", "sim-1  33%  writing 5/16  do not unplug"},
      {30, "sim-1  ", "sim-1  33%  writing 5/16"},
      {10, "sim-1  ", "sim-1  33"},
  };
  for (const auto& c : cases) {
    const std::string line = BarLine(writing, c.columns, c.prefix);
    EXPECT_EQ(line, c.line) << c.columns;
    // Strictly less: the last column stays free.
    EXPECT_LT(DisplayColumns(line), c.columns);
  }

  // The longest steps there are, with and without a location before them, from 40 columns up.
  const std::vector<ProgressView> longest = {
      {.percent = 100, .phase = UpdatePhase::WaitingForController, .attempt = 20, .probes = 20},
      {.percent = 99, .phase = UpdatePhase::Comparing, .notAnswering = true, .block = 999, .blocks = 999, .attempt = 2,
       .tries = 3, .doNotUnplug = true, .bytesPerSecond = 99999.0, .timeLeft = milliseconds{3599000}},
      {.percent = 100, .phase = UpdatePhase::Verifying, .block = 999, .blocks = 999},
      {.percent = 100, .phase = UpdatePhase::CheckingVersion},
  };
  for (const std::size_t columns : {40, 60, 80, 120})
    for (const char* prefix : {"", "1-10.4.2  "})
      for (const ProgressView& view : longest) {
        const std::string line = BarLine(view, columns, prefix);
        EXPECT_LT(DisplayColumns(line), columns) << line;
        // Taken from the view as it is, so the views above must stay within 100, where the shown
        // percent is not capped.
        const std::string percent = std::to_string(view.percent) + "%  ";
        // The step must end the line or be followed by the two spaces that part the fields; a step
        // cut in the middle matches none of the four.
        const bool stepShown = line.ends_with(percent + PhaseText(view)) || line.ends_with(percent + ShortPhaseText(view)) ||
                               line.find(percent + PhaseText(view) + "  ") != std::string::npos ||
                               line.find(percent + ShortPhaseText(view) + "  ") != std::string::npos;
        EXPECT_TRUE(stepShown) << columns << ": " << line;
      }
}

TEST(ProgressLine, FinalLineGivesBlocksBytesAndTime) {
  // The bytes fit 4 blocks of 4096.
  EXPECT_EQ(FinalLine(4, 16, 16384, milliseconds{2449}), "rewrote 4 of 16 blocks, 16384 bytes, in 2.4 s");
  // Nothing rewritten still gives a full line, and 150 ms reads as 0.1 s, not 0.2.
  EXPECT_EQ(FinalLine(0, 16, 0, milliseconds{150}), "rewrote 0 of 16 blocks, 0 bytes, in 0.1 s");
}

}  // namespace
}  // namespace ombrix::cli
