// list: the controllers in boot mode, each with its location. The interfaces are examined by
// the rules of the core's search (indices below 128, USB interface 2, the boot ids), but
// every match is listed instead of the first.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/terminal/json_output.h"
#include "cli/commands/command.h"
#include "cli/commands/manifest_option.h"
#include "cli/commands/exit_codes.h"
#include "cli/controllers/attached_controllers.h"
#include "shared/version_text.h"
#include "cli/translation/translate.h"
#include "device/device_ids.h"
#include "device/exchange.h"

namespace ombrix::cli {
namespace {

struct ListedController {
  AttachedController attached;
  bool answered = false;               // the product id query was answered
  std::uint16_t reportedProductId = 0;
  std::uint32_t version = 0;           // 0: no version answer
  bool flashTarget = false;            // the one flash and check take without --device
};

// Asks one open controller what the detection asks, and its version.
void Query(const HidDevice& device, ListedController& controller) {
  const ProductIdReply reported = GetDevicePid(device);
  controller.answered = reported.exchange.Answered();
  controller.reportedProductId = reported.productId;
  // A boot loader that does not answer its product id will not answer the version request
  // either; its five tries would only keep the user waiting.
  if (controller.answered) controller.version = GetDeviceVersion(device).version;
}

// The controllers listed, and the boot loader interfaces that did not open.
struct Listing {
  std::vector<ListedController> controllers;
  std::vector<UnopenedInterface> unopened;
};

Listing FindControllers(HidBackend& hid) {
  // The listing tells for itself which controller did not answer: the queries tell nobody.
  std::vector<ListedController> found;
  bool targetTaken = false;
  // The walk of every command, each boot loader asked what the detection asks while it is open.
  AttachedControllers walked = ListAttachedControllers(hid, [&](const AttachedController& attached,
                                                                const HidDevice& device) {
    ListedController controller{.attached = attached};
    // The update searches under the first product id only, and takes the first match.
    controller.flashTarget = !targetTaken && attached.productId == g_bootProductIds[0];
    targetTaken = targetTaken || controller.flashTarget;
    Query(device, controller);
    found.push_back(std::move(controller));
  });
  return {.controllers = std::move(found), .unopened = std::move(walked.unopened)};
}

// The newest version the manifest has for the controller, when there is a manifest.
const ManifestEntry* Newest(const FirmwareManifest* manifest, const ListedController& controller) {
  return manifest && controller.answered ? NewestFor(*manifest, controller.reportedProductId) : nullptr;
}

nlohmann::json ToJson(const ListedController& controller, const FirmwareManifest* manifest) {
  const AttachedController& attached = controller.attached;
  const bool hasVersion = controller.version != 0;
  nlohmann::json out = {
      {"location", attached.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(attached.location)},
      {"path", attached.path},
      {"vendorId", FormatId(attached.vendorId)},
      {"productId", FormatId(attached.productId)},
      {"reportedProductId", controller.answered ? nlohmann::json(FormatId(controller.reportedProductId)) : nullptr},
      {"supported", controller.answered && controller.reportedProductId == kExpectedProductIdAnswer},
      {"version", hasVersion ? nlohmann::json(FormatVersion(static_cast<std::uint16_t>(controller.version))) : nullptr},
      {"beta", hasVersion ? nlohmann::json(controller.version >> 16) : nullptr},
      {"versionValue", hasVersion ? nlohmann::json(controller.version) : nullptr},
      {"flashTarget", controller.flashTarget},
  };
  if (manifest) {
    const ManifestEntry* newest = Newest(manifest, controller);
    out["newest"] = newest ? nlohmann::json{{"version", FormatVersion(newest->version)}, {"beta", newest->beta},
                                            {"versionValue", newest->VersionValue()}}
                           : nlohmann::json(nullptr);
  }
  return out;
}

// The location first (padded to `width`; "-" when unknown), as --device takes it.
std::string ToText(const ListedController& controller, std::size_t width, const FirmwareManifest* manifest) {
  const AttachedController& attached = controller.attached;
  const std::string location = attached.location.empty() ? "-" : attached.location;
  std::string line = controller.flashTarget ? "* " : "  ";
  line += location + std::string(width - std::min(width, location.size()), ' ') + "  " + attached.path + "  usb " +
          FormatId(attached.vendorId) + ":" + FormatId(attached.productId);
  if (!controller.answered) return line + _("  does not answer");
  line += FormatText(_("  reports %s"), FormatId(controller.reportedProductId).c_str());
  if (controller.reportedProductId != kExpectedProductIdAnswer) line += _(" (not supported)");
  line += FormatText(_("  version %s"),
                     controller.version != 0 ? FormatVersionValue(controller.version).c_str() : _("unknown"));
  if (manifest) {
    const ManifestEntry* newest = Newest(manifest, controller);
    line += FormatText(_("  newest %s"),
                       newest ? FormatVersionWithBeta(newest->version, newest->beta).c_str() : _("none"));
  }
  return line;
}

}  // namespace

int RunList(const CommandContext& context, DeviceSource& source, const ListOptions& options) {
  const bool json = options.json;
  const FirmwareManifest* manifest = options.manifest;
  const Listing listing = FindControllers(source.Hid());
  const std::vector<ListedController>& controllers = listing.controllers;
  const std::string advice = UnopenedAdvice(listing.unopened);
  if (json) {
    nlohmann::json out = nlohmann::json::array();
    for (const ListedController& controller : controllers) out.push_back(ToJson(controller, manifest));
    WriteJsonDocument(context.console, out);
  } else {
    std::size_t width = 1;
    for (const ListedController& controller : controllers) width = std::max(width, controller.attached.location.size());
    std::string text;
    for (const ListedController& controller : controllers) text += ToText(controller, width, manifest) + "\n";
    if (!controllers.empty()) {
      text += _("(* the controller that flash and check use without --device)");
      context.console.Out(text);
    }
  }
  if (!advice.empty()) context.console.Err(advice);
  if (controllers.empty()) {
    // The advice on the nodes not opened says why, in place of "none found".
    if (!json && advice.empty()) context.console.Err(_("No controller in boot mode found."));
    return kExitNoController;
  }
  return kExitSuccess;
}


namespace {

class ListCommand final : public Command {
 public:
  void Declare(CLI::App& command) override {
    command.add_flag("--json", options_.json, _("Print JSON"));
    AddListManifest(command, manifest_);
  }
  bool PrintsDocument() const override { return options_.json; }
  CommandFiles Files() const override { return ImageAndManifestFiles({}, manifest_); }
  int Run(const CommandContext& context, DeviceSource& source) override {
    return RunListWithManifest(context, source, options_, manifest_);
  }

 private:
  ListOptions options_;
  std::filesystem::path manifest_;
};

}  // namespace

std::unique_ptr<Command> MakeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace ombrix::cli
