// The texts of the update procedure, derived from its outcomes: the refusals, the confirmation
// with both versions, and the worker's final result.
#include "update/outcome_texts.h"

#include "update/formatted_text.h"

namespace ombrix {
namespace {

constexpr char kRefusalFormat[] = "The firmware is not supported \nfilePid:%x \n";
// The %s takes the finished text of kRefusalFormat, so both product ids end up in one message.
constexpr char kRefusalControllerFormat[] = "%sfind pid:%x \n";

// In all four formats the image comes first and the controller second; FormatConfirmation must
// pass its arguments in exactly that order and with matching types.
constexpr char kConfirmBothBetas[] = "%s %.02f beta:%d %s %.02f beta:%d \n";
constexpr char kConfirmControllerBeta[] = "%s %.02f %s %.02f beta:%d \n";
constexpr char kConfirmImageBeta[] = "%s %.02f beta:%d %s %.02f \n";
constexpr char kConfirmNoBeta[] = "%s %.02f %s %.02f \n";

// Versions are kept in hundredths; the texts show them with two decimals.
double VersionFigure(std::uint16_t hundredths) { return hundredths / 100.0; }

}  // namespace

std::string LoadText(TextSource& texts, TextId id) { return texts.LoadLocalizedString(TextIndex(id)); }

std::string UpdateOutcomeText(const UpdateOutcome& outcome) {
  switch (outcome.kind) {
    case UpdateOutcomeKind::InitializationRefused:
      return kInitializationErrorText;
    case UpdateOutcomeKind::ImageUnreadable:
      return kFirmwareFileErrorText;
    // These failures share one fixed text; OutcomeMeaning is what tells them apart.
    case UpdateOutcomeKind::BlockFailed:
    case UpdateOutcomeKind::VerifyMismatch:
    case UpdateOutcomeKind::EndRefused:
    case UpdateOutcomeKind::SeveralControllers:
    case UpdateOutcomeKind::NotBack:
      return kUpdateErrorText;
    case UpdateOutcomeKind::NoController:
      return {};  // nothing is shown
    // The text for these two follows from the versions compared below, not from the kind.
    case UpdateOutcomeKind::Success:
    case UpdateOutcomeKind::VersionMismatch:
      break;
  }
  return FormatVersionResult(outcome.versionAfter, outcome.imageVersion);
}

std::optional<std::string> PreflightOutcomeText(const PreflightOutcome& outcome, TextSource& texts) {
  switch (outcome.kind) {
    case PreflightOutcomeKind::NoController:
      return LoadText(texts, TextId::NoController);
    case PreflightOutcomeKind::ImageRefused:
      return LoadText(texts, TextId::ImageNotRecognized);
    case PreflightOutcomeKind::OtherProduct:
      return FormatRefusal(outcome.ImageProductId(), outcome.controllerProductId);
    // This must yield a text: FirmwareSelection::CheckAndStart dereferences the result for this
    // kind without testing it.
    case PreflightOutcomeKind::WorkerNotStarted:
      return std::string(kUpdateErrorText);
    case PreflightOutcomeKind::FileUnreadable:
      return std::string(kFirmwareFileErrorText);
    // These kinds have no text here, which the caller sees as nullopt rather than as an empty
    // string.
    case PreflightOutcomeKind::Started:
    case PreflightOutcomeKind::FileNotOpened:
    case PreflightOutcomeKind::Cancelled:
    case PreflightOutcomeKind::NothingChosen:
    case PreflightOutcomeKind::UpdateRunning:
    case PreflightOutcomeKind::Passed:
      break;
  }
  return std::nullopt;
}

std::string FormatRefusal(std::uint32_t imageProductId, std::uint16_t controllerProductId) {
  const std::string imageLines = FormatText(kRefusalFormat, static_cast<unsigned>(imageProductId));
  return FormatText(kRefusalControllerFormat, imageLines.c_str(),
                            static_cast<unsigned>(controllerProductId));
}

std::string FormatConfirmation(const std::string& imageLabel, const std::string& currentLabel,
                               const FirmwareHeader& header, std::uint32_t deviceVersion) {
  const double imageVersion = VersionFigure(header.version);
  const double controllerVersion = VersionFigure(static_cast<std::uint16_t>(deviceVersion & 0xFFFFu));
  // Beta numbers are 16-bit, so as int they print as unsigned decimals 1..65535.
  const int imageBeta = static_cast<std::uint16_t>(header.beta);
  const int controllerBeta = static_cast<std::uint16_t>(deviceVersion >> 16);
  const char* image = imageLabel.c_str();
  const char* current = currentLabel.c_str();

  if (imageBeta != 0 && controllerBeta != 0)
    return FormatText(kConfirmBothBetas, image, imageVersion, imageBeta, current, controllerVersion,
                              controllerBeta);
  if (controllerBeta != 0)
    return FormatText(kConfirmControllerBeta, image, imageVersion, current, controllerVersion,
                              controllerBeta);
  if (imageBeta != 0)
    return FormatText(kConfirmImageBeta, image, imageVersion, imageBeta, current, controllerVersion);
  return FormatText(kConfirmNoBeta, image, imageVersion, current, controllerVersion);
}

std::string FormatVersionResult(std::uint32_t deviceVersion, std::uint32_t imageVersion) {
  if (deviceVersion == imageVersion) return kUpdateSuccessText;
  return FormatText(kVersionMismatchFormat, static_cast<unsigned>(deviceVersion),
                            static_cast<unsigned>(imageVersion));
}

}  // namespace ombrix
