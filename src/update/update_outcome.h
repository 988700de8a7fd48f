#pragma once
// What an update and its pre-flight check ended in, as values. Every front end (the dialog,
// ombrix-update, the page) reads these; the texts a user sees are derived from them in one
// place (outcome_texts.h), and exit codes and JSON read the kind and its word, never a text.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "device/device_search.h"
#include "firmware/firmware_header.h"
#include "firmware/image_problem.h"
#include "ports/update_phase.h"

namespace ombrix {

struct NoticeTally {
  std::uint32_t noAnswer = 0;
  std::uint32_t commandsFailed = 0;
};

enum class UpdateOutcomeKind : std::uint8_t {
  Success,                // the controller came back with the image's version
  InitializationRefused,  // the boot loader refused the start
  BlockFailed,            // a block failed all its attempts in the programming pass
  VerifyMismatch,         // a block differed (or was not compared) in the verification pass
  ImageUnreadable,        // the job's image did not hold a region the update needed
  NotBack,                // the controller did not come back with the image's product id
  VersionMismatch,        // it came back with another version than the image's
  NoController,           // the job held no open device: nothing was done or shown
  EndRefused,             // the boot loader refused (or did not answer) the end of the update:
                          // it never heard the image is complete, so it is not restarted
  SeveralControllers,     // no location to know it by, and more than one controller in boot mode
                          // answered after the restart: which one is the one updated is unknown
};

struct UpdateOutcome {
  // Nothing done until the update says otherwise: an outcome is never a success by default.
  UpdateOutcomeKind kind = UpdateOutcomeKind::NoController;
  // BlockFailed, VerifyMismatch, ImageUnreadable: the step it ended in (BlockFailed: the step
  // of the last attempt: Comparing, Erasing or Writing) and the block's flash address.
  UpdatePhase phase = UpdatePhase::Done;
  std::uint32_t address = 0;
  // The controller's version value before the update (as the pre-flight read it; 0 unknown),
  // after it (Success, VersionMismatch; else 0), and the image's.
  std::uint32_t versionBefore = 0;
  std::uint32_t versionAfter = 0;
  std::uint32_t imageVersion = 0;
  // Blocks of the image, and how many of them (and bytes) the programming pass erased and
  // rewrote.
  std::uint32_t blocks = 0;
  std::uint32_t blocksRewritten = 0;
  std::uint64_t bytesRewritten = 0;
  // From the start of the update to its end, on the update's clock (0 for NoController).
  double seconds = 0;
  // Where the controller is plugged in, as the job named it (empty when the backend does not say).
  std::string location{};
  // What the device operations told the notices port along the way: tries without an answer,
  // commands that failed.
  NoticeTally notices{};

  bool Succeeded() const { return kind == UpdateOutcomeKind::Success; }
};

enum class PreflightOutcomeKind : std::uint8_t {
  Started,           // confirmed; the worker runs (its own outcome follows)
  WorkerNotStarted,  // confirmed, but no worker thread could be started
  NoController,      // no controller in boot mode
  FileNotOpened,     // the chosen file could not be opened (missing, denied, held elsewhere)
  FileUnreadable,    // it opened, but its image could not be read in full (a read error, or
                     // it changed while it was read): "firmware file error"
  ImageRefused,      // the file is shorter than its header, or than header plus imageSize
  OtherProduct,      // the image is for another product than the controller reports
  Cancelled,         // the user declined the confirmation
  NothingChosen,     // the file chooser was closed without a choice
  UpdateRunning,     // an update runs already: the click is ignored
  Passed,            // the pre-flight check alone passed: nothing is confirmed or started yet
};

struct PreflightOutcome {
  PreflightOutcomeKind kind = PreflightOutcomeKind::NothingChosen;
  std::filesystem::path image{};                   // the chosen file (empty for NothingChosen)
  // FileNotOpened, FileUnreadable, ImageRefused, OtherProduct: what is wrong with the image
  // (the kind follows from it: PreflightKindFor).
  ImageProblem problem = ImageProblem::None;
  std::uint64_t fileSize = 0;                      // ImageRefused: the file's length
  FirmwareHeader header{};                         // OtherProduct and later: the image's header
  std::uint16_t controllerProductId = 0;           // OtherProduct and later: what the controller reports
  std::uint32_t deviceVersion = 0;                 // Passed and later: the controller's version value
  std::string location{};                          // Passed and later: where the controller is plugged
                                                   // in (empty when the backend does not say)
  // NoController: the boot loader interfaces the search could not open (see UnopenedInterface),
  // why there is none when one is plugged in.
  std::vector<UnopenedInterface> unopened{};
  // NoController: the boot loaders the search passed over, under the boot loader's other USB
  // product id (the update takes the first one only).
  std::vector<PassedOverInterface> passedOver{};

  // The image's product id (the header's, 32 bits) for OtherProduct.
  std::uint32_t ImageProductId() const { return header.productId; }
};

// Stable lowercase words, one per kind, for JSON "outcome" and logs. Never translated.
//   update:    success, initialization-refused, block-failed, verify-mismatch,
//              image-unreadable, not-back, version-mismatch, no-controller, end-refused,
//              several-controllers
//   pre-flight: started, worker-not-started, no-controller, file-not-opened, file-unreadable,
//              image-refused, other-product, cancelled, nothing-chosen, update-running, passed
const char* OutcomeWord(UpdateOutcomeKind kind);
const char* OutcomeWord(PreflightOutcomeKind kind);
// The pre-flight's kind for a check that stopped at its image: FileNotOpened for NotOpened,
// FileUnreadable for Unreadable, OtherProduct for OtherProduct, ImageRefused for the others
// (Passed for None).
PreflightOutcomeKind PreflightKindFor(ImageProblem problem);
// A stable lowercase word per phase: "beginning", "comparing", ..., "waiting", "checking-version".
// The one phase vocabulary: the page's steps and the CLI's progress lines use these words.
const char* PhaseWord(UpdatePhase phase);

}  // namespace ombrix
