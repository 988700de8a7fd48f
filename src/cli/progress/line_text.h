#pragma once
// The text of the progress line: on a terminal a bar redrawn in place, otherwise one plain
// line of fields (documented in ombrix-update(1)), and the final line of an update.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ports/update_phase.h"

namespace ombrix::cli {

// Where the update stands, as the line shows it.
struct ProgressView {
  int percent = 0;  // of the programming pass, 0..100
  // The step shown: Comparing, Writing (erasing too), Verifying, Restarting (ending too),
  // WaitingForController (`attempt`: the probe) or CheckingVersion.
  UpdatePhase phase = UpdatePhase::Comparing;
  // Try `attempt` of `tries` of an exchange in that step brought no answer.
  bool notAnswering = false;
  std::optional<std::uint32_t> block{};  // from 1, when the phase is at a block
  std::uint32_t blocks = 0;
  int attempt = 0;                      // waiting: the probe; not answering: the try unanswered
  int tries = 0;                        // not answering
  int probes = 0;                       // waiting: the probes there will be at most
  // The flash is being changed, or the controller restarted: unplugging it now can leave it
  // without working firmware. From the first erase to the end of the programming pass (the
  // comparisons between two writes too), and while it ends and restarts.
  bool doNotUnplug = false;
  std::optional<double> bytesPerSecond{};  // of what was written; none before the first block
  std::optional<std::chrono::milliseconds> timeLeft{};
};

// "writing block 5/16", "waiting for the controller 3 of 20", "controller not answering,
// attempt 2 of 3" (while a try is left), "controller not answering after 3 attempts".
std::string PhaseText(const ProgressView& view);
// The same in few words, for a narrow terminal: "writing 5/16", "waiting 3/20", "no answer 2/3".
std::string ShortPhaseText(const ProgressView& view);

// The line for a person, `prefix` (a location) first:
// in the programming pass "[#########---------------------]  33%  writing block 5/16  21.3 KiB/s  0:03 left  do not unplug",
// after it, with no bar (the update is not done when the pass is): "100%  waiting for the controller 3 of 20".
// Fitted to `columns` (nullopt: as wide as it is; the last column is left free as FitToColumns
// leaves it): the bar narrows to 10 characters, then the time left and the speed go, then the
// bar, then the step is said in few words, then the warning goes; the percent and the step
// stay from 40 columns up. Only then is the line cut.
std::string BarLine(const ProgressView& view, std::optional<std::size_t> columns = std::nullopt,
                    std::string_view prefix = {});

// "progress 33%", then fields `name=value` without spaces: phase, block (k/n or "-"), attempt
// (waiting: the probe; not-answering: the try unanswered, then tries), speed and left ("-"
// while not known yet). Read fields by their names; new ones may come:
// "progress 33% phase=writing block=5/16 speed=21.3KiB/s left=3s"
std::string PlainLine(const ProgressView& view);

// "rewrote 4 of 16 blocks, 16384 bytes, in 2.4 s"
std::string FinalLine(std::uint32_t blocksRewritten, std::uint32_t blocks, std::uint64_t bytes,
                      std::chrono::milliseconds took);

}  // namespace ombrix::cli
