#pragma once
// The text of the progress line: on a terminal a bar redrawn in place, otherwise one plain
// line of fields (documented in ombrix-update(1)), and the final line of an update.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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
  std::optional<double> bytesPerSecond{};  // of what was written; none before the first block
  std::optional<std::chrono::milliseconds> timeLeft{};
};

// "writing block 5/16", "waiting for the controller, probe 3", "controller not answering,
// attempt 2 of 3" (while a try is left), "controller not answering after 3 attempts".
std::string PhaseText(const ProgressView& view);

// "[#########---------------------]  33%  writing block 5/16  21.3 KiB/s  0:03 left"
std::string BarLine(const ProgressView& view);

// "progress 33%", then fields `name=value` without spaces: phase, block (k/n or "-"), attempt
// (waiting: the probe; not-answering: the try unanswered, then tries), speed and left ("-"
// while not known yet). Read fields by their names; new ones may come:
// "progress 33% phase=writing block=5/16 speed=21.3KiB/s left=3s"
std::string PlainLine(const ProgressView& view);

// "rewrote 4 of 16 blocks, 16384 bytes, in 2.4 s"
std::string FinalLine(std::uint32_t blocksRewritten, std::uint32_t blocks, std::uint64_t bytes,
                      std::chrono::milliseconds took);

}  // namespace ombrix::cli
