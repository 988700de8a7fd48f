#pragma once
// Where an update stands: the step the worker is in. Progress events carry it, and an outcome
// that ended early tells the step it ended in.
#include <cstdint>

namespace ombrix {

enum class UpdatePhase : std::uint8_t {
  Beginning,             // telling the boot loader that an update begins
  Comparing,             // the programming pass compares a block's CRC with the image's
  Erasing,               // erasing a block that differs
  Writing,               // writing a block in pieces of 46 bytes
  Verifying,             // the verification pass compares a block
  Ending,                // the end command: the boot loader is told the image is complete
  Restarting,            // the restart command
  WaitingForController,  // the reconnection poll after the restart
  CheckingVersion,       // asking the returned controller for its version
  Done,                  // the update has ended (successfully or not)
};

}  // namespace ombrix
