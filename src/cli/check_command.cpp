// check IMAGE: the comparison of the update's first pass, alone. The update's pre-flight check
// runs first, then every block of the image is compared with the controller's flash by CRC;
// nothing is erased or written, and the boot loader is not told that an update begins.
// --device takes another controller than the first, --all every one, one after the other.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/controller_selection.h"
#include "cli/exit_codes.h"
#include "cli/preflight_notes.h"
#include "cli/terminal_ports.h"
#include "cli/translation/translate.h"
#include "cli/version_text.h"
#include "firmware/std_image_file.h"
#include "update/update_components.h"

namespace ombrix::cli {
namespace {

// The check draws no bar and starts no update: its progress and controls go nowhere.
class NoProgress final : public ProgressSink {
 public:
  void SetProgress(int, const ProgressDetail&) override {}
};

// One controller's comparison, the pre-flight check first (searching for the one
// parts.state.m_deviceChoice allows). `result` receives what check prints for it.
int CheckOne(const CommandContext& context, DeviceSource& source, UpdateComponents& parts,
             const std::filesystem::path& image, bool json, std::string& result) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(image, error);
  if (error) path = image;
  const PreflightResult checked = parts.preflight.Examine(path);
  if (!checked.Passed()) {
    ExplainPreflight(context, source, checked.outcome, image);
    return ExitCodeFor(checked.outcome);
  }
  const FirmwareHeader& header = checked.outcome.header;
  const std::uint32_t controllerVersion = checked.outcome.deviceVersion;
  const UniqueDevice& device = checked.device;

  std::vector<Block> differing;
  std::uint64_t bytesToRewrite = 0;
  const std::optional<BlockDifference> stopped =
      CompareBlocks(parts.commands, device.Get(), header.imageSize, [&](const Block& block) {
        differing.push_back(block);
        bytesToRewrite += block.length;
        return true;
      });
  if (stopped) {
    if (stopped->result.kind == BlockEnd::ImageUnreadable) {
      parts.ports.messages.ShowMessageBox(kFirmwareFileErrorText, nullptr, MessageButtons::Ok);
    } else {  // its exchange failed; the notices have printed "crc error"
      context.console.Err(FormatText(_("The comparison stopped at block %u: the controller did not answer."),
                                     static_cast<unsigned>(stopped->block.index)));
    }
    return kExitUpdateFailed;
  }
  const std::uint32_t blocks = BlockCount(header.imageSize);

  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const Block& block : differing)
      list.push_back({{"block", block.index}, {"address", block.address}, {"length", block.length}});
    const nlohmann::json out = {
        {"controllerVersion", FormatVersionValue(controllerVersion)},
        {"imageVersion", FormatVersionWithBeta(header.version, header.beta)},
        {"blocks", blocks},
        {"differing", list},
        {"bytesToRewrite", bytesToRewrite},
    };
    result = out.dump(2);
    return kExitSuccess;
  }
  std::string text = FormatText(_("controller %s, image %s\n"), FormatVersionValue(controllerVersion).c_str(),
                                FormatVersionWithBeta(header.version, header.beta).c_str());
  for (const Block& block : differing) {
    char line[80];
    std::snprintf(line, sizeof line, _("block %4u  at 0x%06x  %4u bytes  differs\n"), block.index, block.address,
                  static_cast<unsigned>(block.length));
    text += line;
  }
  if (differing.empty())
    text += FormatText(_("all %u blocks match the image"), blocks);
  else
    text += FormatText(_("%zu of %u blocks differ (%llu bytes to rewrite)"), differing.size(), blocks,
                       static_cast<unsigned long long>(bytesToRewrite));
  result = text;
  return kExitSuccess;
}

}  // namespace

int RunCheck(const CommandContext& context, DeviceSource& source, const CheckOptions& options) {
  StdImageFile imageFile;
  // With --json, stdout carries the JSON alone; the core's texts go to stderr.
  TerminalMessages messages(context.console, false, options.json);
  TerminalTexts texts(context.console, context.texts, context.verbose);
  NoProgress progress;
  NoControls controls;
  TerminalNotices notices(messages, IgnoredDeviceNotices());
  UpdateComponents parts(UpdatePorts{.hid = source.Hid(), .imageFile = imageFile, .messages = messages,
                                     .progress = progress, .controls = controls, .texts = texts,
                                     .clock = source.Time(), .notices = notices});

  if (!options.all) {
    if (!options.device.empty()) {
      const Selection asked = SelectControllers(context, source, options.device, false, options.json);
      if (asked.controllers.empty()) return asked.exitCode;
      parts.state.m_deviceChoice = ChoiceOf(asked.controllers.front());
    }
    std::string result;
    const int exitCode = CheckOne(context, source, parts, options.image, options.json, result);
    if (exitCode == kExitSuccess) context.console.Out(result);
    return exitCode;
  }

  // --all: each controller in turn, under its location; the JSON is one array of them.
  const Selection selection = SelectControllers(context, source, {}, true, options.json);
  if (selection.controllers.empty()) return selection.exitCode;
  nlohmann::json all = nlohmann::json::array();
  int worst = kExitSuccess;
  for (const AttachedController& controller : selection.controllers) {
    if (!options.json) context.console.Out(DisplayName(controller) + ":");
    parts.state.m_deviceChoice = ChoiceOf(controller);
    std::string result;
    const int exitCode = CheckOne(context, source, parts, options.image, options.json, result);
    if (exitCode != kExitSuccess) worst = std::max<int>(worst, exitCode == kExitUsage ? kExitUsage : kExitUpdateFailed);
    if (!options.json) {
      if (exitCode == kExitSuccess) context.console.Out(result);
      continue;
    }
    nlohmann::json entry = exitCode == kExitSuccess ? nlohmann::json::parse(result) : nlohmann::json::object();
    entry["location"] = controller.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(controller.location);
    entry["path"] = controller.path;
    entry["compared"] = exitCode == kExitSuccess;
    all.push_back(std::move(entry));
  }
  if (options.json) context.console.Out(all.dump(2));
  return worst;
}

}  // namespace ombrix::cli
