#pragma once
// One firmware update from start to end, on the worker thread: begin, programming pass,
// verification pass, end and restart, reconnection poll, version check, result box.
#include <chrono>
#include <cstdint>
#include <optional>

#include "device/device_link.h"
#include "device/flash_commands.h"
#include "ports/clock.h"
#include "ports/progress_sink.h"
#include "update/block_walk.h"
#include "update/outcome_texts.h"
#include "update/update_job.h"
#include "update/update_outcome.h"
#include "update/update_state.h"

namespace ombrix {

inline constexpr int kReconnectProbes = 20;
inline constexpr std::chrono::milliseconds kReconnectDelay{500};
// Attempts of one block in the programming pass (each from its comparison on).
inline constexpr int kBlockAttempts = 3;

// The position after `blockAddress` bytes of `scale` (imageSize as float), computed in single
// precision as the bar has always shown it: 409600 bytes give 52 after block 53.
// 0..100; a `scale` that is not above 0 gives 100 (nothing to program is complete).
int ProgressPosition(std::uint32_t blockAddress, float scale);

class UpdateProcedure {
 public:
  // Every reference must outlive the procedure. `state` is the dialog's: the worker reads its
  // m_header.productId at every probe (see update_state.h for who writes it when).
  UpdateProcedure(DeviceLink& link, FlashCommands& commands, ProgressSink& progress, Clock& clock,
                  const UpdateState& state)
      : m_link(link), m_commands(commands), m_progress(progress), m_clock(clock), m_state(state) {}

  // Runs one update for `job` and returns when it has ended; closes every handle it owns.
  // Takes ownership of job.device (kNoDevice: ends at once, silently, as NoController). Waits
  // for every exchange, every progress position and every message box it raises, and sleeps
  // through the clock in the reconnection poll (at most 20 x 500 ms plus the probes). Ends in
  // exactly one of the outcomes of UpdateOutcomeKind, and shows its text (UpdateOutcomeText):
  //   - "Initialization error": the boot loader refused the start;
  //   - " update error  \n": a block failed 3 attempts, a block differed in the verification,
  //     or the controller did not come back with the image's product id within 20 probes (at
  //     job.location: another controller with the same ids is not it);
  //   - "firmware file error": the image could not be read in full during the update;
  //   - the text of FormatVersionResult, once the controller is back.
  // Sends EndUpdate only after a clean verification, and never touches the button.
  UpdateOutcome Run(UpdateJob job);

  // The dialog's form: Run, with the outcome left to its box.
  void UpdateWorker(UpdateJob job) { Run(job); }

 private:
  // Each pass returns nullopt when it went through, or the outcome the update ends with. The
  // programming pass counts the blocks it rewrote into `outcome`.
  std::optional<UpdateOutcome> ProgrammingPass(DeviceHandle device, std::uint32_t imageSize, UpdateOutcome& outcome);
  std::optional<UpdateOutcome> VerificationPass(DeviceHandle device, std::uint32_t imageSize,
                                                const UpdateOutcome& outcome);
  // Probes for the restarted controller (at `location` only, unless it is empty); the open
  // handle of the one that answered with m_header's productId, or an empty UniqueDevice after
  // the last probe.
  UniqueDevice AwaitReconnection(std::uint32_t imageSize, const std::string& location);
  // Tells the progress port that a step begins.
  void Step(UpdatePhase phase, std::uint32_t imageSize, const Block& block = {}, int attempt = 0);

  DeviceLink& m_link;
  FlashCommands& m_commands;
  ProgressSink& m_progress;
  Clock& m_clock;
  const UpdateState& m_state;
  std::uint32_t m_bytesWritten = 0;  // of the update that runs
};

}  // namespace ombrix
