// flash --all (and flash --json): every selected controller's pre-flight check, one
// confirmation for all of them, then one worker each, in parallel, through the same core as a
// single flash; at the end one summary line (or JSON object) per controller.
#include <algorithm>

#include "cli/commands.h"
#include "cli/controller_selection.h"
#include "cli/controller_wait.h"
#include "cli/core_texts.h"
#include "cli/exit_codes.h"
#include "cli/image_summary.h"
#include "cli/interrupt_guard.h"
#include "cli/parallel_update.h"
#include "cli/terminal_ports.h"
#include "cli/version_text.h"
#include "device/device_link.h"
#include "firmware/std_image_file.h"
#include "update/firmware_selection.h"

namespace ombrix::cli {
namespace {

constexpr char kPrompt[] = "Update these controllers now? [y/N] ";

// A selected controller after its pre-flight check: open and ready, or refused.
struct Checked {
  AttachedController controller{};
  UniqueDevice device{};  // empty when refused
  std::uint32_t version = 0;
  std::optional<ControllerSummary> refusal{};
};

Checked PreFlight(CHid& hid, HidBackend& backend, const AttachedController& controller, const FirmwareHeader& header) {
  SilentMessages quiet;
  DeviceLink link(Ports{.hid = &backend, .messages = &quiet});
  Checked checked{.controller = controller, .device = UniqueDevice(hid, backend.Open(controller.path))};
  ControllerSummary refusal{.location = controller.location, .path = controller.path};
  refusal.imageVersion = header.VersionValue();
  if (checked.device.Get() == kNoDevice) {
    refusal.outcome = "no-controller";
    refusal.text = "the controller could not be opened";
    checked.refusal = refusal;
    return checked;
  }
  // The same check as the single update's: the image must be for this product.
  const std::uint16_t productId = link.GetDevicePid(checked.device.Get());
  if (std::uint32_t{productId} != std::uint32_t{header.productId}) {
    refusal.outcome = "other-product";
    refusal.text = FormatRefusal(header.productId, productId);
    checked.refusal = refusal;
    checked.device.Reset();
    return checked;
  }
  checked.version = link.GetDeviceVersion(checked.device.Get());
  return checked;
}

std::string Confirmation(const std::vector<Checked>& checked, const FirmwareHeader& header) {
  std::string text = "Firmware " + FormatVersionWithBeta(header.version, header.beta) + " for:\n";
  for (const Checked& c : checked) {
    text += "  " + DisplayName(c.controller) + "  ";
    text += c.refusal ? "not updated: " + c.refusal->outcome
                      : FormatVersionValue(c.version) + " -> " + FormatVersionWithBeta(header.version, header.beta);
    text += "\n";
  }
  return text;
}

}  // namespace

int RunFlashSeveral(const CommandContext& context, DeviceSource& source, const FlashOptions& options) {
  Console& console = context.console;
  TerminalMessages messages(console, options.assumeYes, options.json, kPrompt);
  StdImageFile imageFile;
  const ImageSummary image = ReadImageSummary(imageFile, options.image);
  if (image.read == ImageRead::OpenFailed) {
    console.Err(DescribeOpenFailure(options.image));
    return kExitUsage;
  }
  if (!image.Complete()) {
    messages.ShowMessageBox(LocalizedText(context.texts, kImageNotRecognizedText), nullptr, MessageButtons::Ok);
    return kExitUsage;
  }
  const FirmwareHeader& header = image.header;
  std::error_code error;
  std::filesystem::path imagePath = std::filesystem::absolute(options.image, error);
  if (error) imagePath = options.image;

  CHid hid(source.Hid());
  if (options.wait.count() > 0) {
    source.StartWatching();
    WaitForController(source, hid, console, options.wait);
  }
  const Selection selection = SelectControllers(context, source, options.device, options.all, options.json);
  if (selection.controllers.empty()) return selection.exitCode;

  std::vector<Checked> checked;
  for (const AttachedController& controller : selection.controllers)
    checked.push_back(PreFlight(hid, source.Hid(), controller, header));
  const bool anyReady = std::any_of(checked.begin(), checked.end(), [](const Checked& c) { return !c.refusal; });
  if (anyReady &&
      messages.ShowMessageBox(Confirmation(checked, header), nullptr, MessageButtons::OkCancel) == MessageAnswer::Cancel)
    return kExitCancelled;

  std::vector<UpdateTarget> targets;
  std::vector<std::string> locations;
  for (Checked& c : checked) {
    if (c.refusal) continue;
    locations.push_back(DisplayName(c.controller));
    targets.push_back({c.controller, c.device.Release(), c.version});
  }
  std::vector<ControllerSummary> updated;
  if (!targets.empty()) {
    ParallelProgress progress(console, locations, Console::StdoutIsTerminal(), options.json);
    InterruptGuard guard;  // a stray Ctrl-C must not break off any of them half way
    progress.Start();
    updated = UpdateInParallel(source.Hid(), source.Time(), imagePath, header, std::move(targets), progress);
    progress.Stop();
  }

  // In the order the controllers were found.
  std::vector<ControllerSummary> summaries;
  auto next = updated.begin();
  for (const Checked& c : checked) summaries.push_back(c.refusal ? *c.refusal : *next++);
  if (options.json) {
    console.Out(SummariesToJson(summaries).dump(2));
  } else {
    std::string text;
    for (const ControllerSummary& summary : summaries) text += FormatSummaryLine(summary) + "\n";
    console.Out(text);
  }
  if (!anyReady) {
    // The image is for another product than every one (as a single flash refuses it), or none
    // could be opened any more.
    const bool otherProduct = std::any_of(checked.begin(), checked.end(),
                                          [](const Checked& c) { return c.refusal->outcome == "other-product"; });
    return otherProduct ? kExitUsage : kExitNoController;
  }
  const bool allSucceeded =
      std::all_of(summaries.begin(), summaries.end(), [](const ControllerSummary& s) { return s.succeeded; });
  return allSucceeded ? kExitSuccess : kExitUpdateFailed;
}

}  // namespace ombrix::cli
