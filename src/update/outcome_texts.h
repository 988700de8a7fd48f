#pragma once
// The one place where outcomes become the texts a user sees: byte for byte what the product
// has always shown, in both interface languages. Front ends that need a text ask here; nothing
// else compares or builds these texts.
#include <cstdint>
#include <optional>
#include <string>

#include "firmware/firmware_header.h"
#include "ports/text_source.h"
#include "texts/localized_texts.h"
#include "update/update_outcome.h"

namespace ombrix {

// The worker's own result texts, the same in every interface language.
inline constexpr char kInitializationErrorText[] = "Initialization error";
inline constexpr char kUpdateSuccessText[] = " update success \n";
inline constexpr char kUpdateErrorText[] = " update error  \n";
inline constexpr char kVersionMismatchFormat[] = " update error :%x -- %x \n";
inline constexpr char kFirmwareFileErrorText[] = "firmware file error";

// A localized text through the text port (the dialog's string resources, the terminal's table).
std::string LoadText(TextSource& texts, TextId id);

// The worker's final box for an outcome (empty for NoController, which shows none).
std::string UpdateOutcomeText(const UpdateOutcome& outcome);

// The box the pre-flight check shows for an outcome that stops it, or nullopt when it shows
// none (nothing chosen, file not opened, cancelled, started, update running, passed). Loads
// localized texts through `texts` only for the outcomes that need them.
std::optional<std::string> PreflightOutcomeText(const PreflightOutcome& outcome, TextSource& texts);

// The three-line refusal of an image built for another product: the refusal, the image's id,
// the controller's id, each in lowercase hexadecimal.
std::string FormatRefusal(std::uint32_t imageProductId, std::uint16_t controllerProductId);

// The confirmation text (one of four formats, by which beta numbers are not 0): versions in
// hundredths shown with two decimals, beta numbers in decimal behind "beta:".
std::string FormatConfirmation(const std::string& imageLabel, const std::string& currentLabel,
                               const FirmwareHeader& header, std::uint32_t deviceVersion);

// The worker's final text for the version the controller came back with: " update success \n"
// when the two are equal, else " update error :%x -- %x \n" (controller's value, then image's).
std::string FormatVersionResult(std::uint32_t deviceVersion, std::uint32_t imageVersion);

}  // namespace ombrix
