#pragma once
// What a person reads when an update, or the check before it, did not succeed: what happened
// (versions in decimal), the state the controller is left in, and what to do next, in English
// or Chinese. One place for every front end: ombrix-update prints these words after the fixed
// result text, the page under its result. The fixed texts themselves (the dialog's boxes, JSON's
// "text") stay as they are; these words stand beside them and are never read by a script.
#include <string>

#include "texts/localized_texts.h"
#include "update/update_outcome.h"

namespace ombrix {

struct FailureWords {
  std::string happened{};  // "What happened: the block at 0x002000 could not be written ..."
  std::string state{};     // "Controller: still in boot mode ..."
  std::string next{};      // "Next: ... run the same update again ..."

  bool Empty() const { return happened.empty(); }
  // The three lines, each ending with a line feed; empty when there is nothing to say.
  std::string Text() const;
};

// For an update's report; empty for Success and for NoController (nothing was done or shown).
FailureWords UpdateFailureWords(const UpdateOutcome& report, TextSet set);

// For a check that stopped the update: no controller (the boot mode advice, or why the one
// attached could not be opened, from `unopened`), the image refused, another product's image,
// no worker thread. Empty for Started, Passed, Cancelled, NothingChosen and UpdateRunning,
// where the person chose or knows what happened.
FailureWords PreflightFailureWords(const PreflightOutcome& checked, TextSet set);

// How a controller gets into boot mode, as far as this program can honestly tell, and how one
// in boot mode shows on the system (its USB ids from device_ids.h): one paragraph, no line feed
// at its end. Each front end adds how it shows one itself.
std::string BootModeAdvice(TextSet set);

}  // namespace ombrix
