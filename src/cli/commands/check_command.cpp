// check IMAGE: the comparison of the update's first pass, alone. The update's pre-flight check
// runs first, then every block of the image is compared with the controller's flash by CRC;
// nothing is erased or written, and the boot loader is not told that an update begins.
// --device takes another controller than the first, --all every one, compared at once.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>
#include <nlohmann/json.hpp>

#include "cli/terminal/json_output.h"
#include "cli/commands/commands.h"
#include "cli/controllers/controller_selection.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/preflight_notes.h"
#include "cli/terminal/terminal_components.h"
#include "shared/version_text.h"
#include "update/firmware_selection.h"

namespace ombrix::cli {
namespace {

// The pre-flight check of one controller (the one parts.state.m_deviceChoice allows), as the
// update runs it; when it stops, the note for it is written and its exit code returned. `held`
// (not empty with --manifest) is the image as read and checked already: compared instead of
// reading the file again.
int Examine(const CommandContext& context, UpdateComponents& parts,
            const std::filesystem::path& image, const ImageBytes& held, PreflightResult& checked) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(image, error);
  if (error) path = image;
  if (!held.Empty()) parts.source.Hold(path, held);
  checked = parts.preflight.Examine(path, parts.state.m_deviceChoice);
  // The comparison reads the image as the check read it, through the components' state.
  RecordPreflight(checked, parts.state);
  if (checked.Passed()) return kExitSuccess;
  ShowPreflightBox(checked.outcome, parts.ports.messages, parts.ports.texts);
  ExplainPreflight(context, checked.outcome, image);
  return ExitCodeFor(checked.outcome);
}

// Compares the blocks of the controller whose check passed. `result` receives what check
// prints for it.
int Compare(const CommandContext& context, UpdateComponents& parts, const PreflightResult& checked, bool json,
            std::string& result) {
  const FirmwareHeader& header = checked.outcome.header;
  const std::uint32_t controllerVersion = checked.outcome.deviceVersion;
  const HidDevice& device = checked.job->device;

  std::vector<Block> differing;
  std::uint64_t bytesToRewrite = 0;
  const std::optional<BlockDifference> stopped =
      CompareBlocks(parts.commands, device, header.imageSize, [&](const Block& block) {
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
    result = JsonText(out);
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

// One controller's own ports and components, its lines held until it is its turn to print.
struct CheckStation {
  CheckStation(const CommandContext& shared, DeviceSource& source, bool json, const AttachedController& attached)
      : controller(attached),
        context{console, shared.texts, shared.verbose},
        messages(console, MessageOptions{.toStderr = json}),
        texts(console, shared.texts, shared.verbose),
        notices(messages),
        components(CommandPorts{.hid = source.Hid(), .clock = source.Time(), .texts = texts, .messages = messages,
                                .progress = progress, .notices = notices}) {
    parts.state.m_deviceChoice = ChoiceOf(controller);
  }

  const AttachedController controller;
  Console console{Console::Held{}};
  const CommandContext context;
  TerminalMessages messages;
  TerminalTexts texts;
  NoProgress progress;  // the check draws no bar and starts no update
  TerminalNotices notices;
  TerminalComponents components;
  UpdateComponents& parts = components.parts;
  PreflightResult checked;
  int exitCode = kExitSuccess;
  std::string result;
};

// --all: every controller's pre-flight check in turn on this thread (its notes ask the source),
// then their comparisons at once, one thread each, as flash --all updates them. What each one
// says comes out afterwards, one controller after the other under its location, in the order
// of the search; the JSON is one array of them.
int CheckAll(const CommandContext& context, DeviceSource& source, const CheckOptions& options) {
  const Selection selection = SelectControllers(context, source, {}, SelectionScope{.all = true, .toStderr = options.json});
  if (selection.controllers.empty()) return selection.exitCode;
  std::vector<std::unique_ptr<CheckStation>> stations;
  for (const AttachedController& controller : selection.controllers) {
    stations.push_back(std::make_unique<CheckStation>(context, source, options.json, controller));
    CheckStation& station = *stations.back();
    station.exitCode = Examine(station.context, station.parts, options.image, options.checkedImage,
                               station.checked);
  }
  {
    std::vector<std::jthread> comparisons;
    for (const auto& station : stations) {
      if (station->exitCode != kExitSuccess) continue;
      CheckStation& one = *station;
      const auto compare = [&one, json = options.json] {
        one.exitCode = Compare(one.context, one.parts, one.checked, json, one.result);
      };
      try {
        comparisons.emplace_back(compare);
      } catch (const std::system_error&) {
        compare();  // no thread to be had: compared here, after the others
      }
    }
  }  // every comparison has ended here

  nlohmann::json all = nlohmann::json::array();
  int worst = kExitSuccess;
  for (const auto& station : stations) {
    const AttachedController& controller = station->controller;
    const int exitCode = station->exitCode;
    if (!options.json) context.console.Out(DisplayName(controller) + ":");
    station->console.ReplayInto(context.console);
    if (exitCode != kExitSuccess) worst = std::max<int>(worst, exitCode == kExitUsage ? kExitUsage : kExitUpdateFailed);
    if (!options.json) {
      if (exitCode == kExitSuccess) context.console.Out(station->result);
      continue;
    }
    nlohmann::json entry = exitCode == kExitSuccess ? nlohmann::json::parse(station->result) : nlohmann::json::object();
    entry["location"] = controller.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(controller.location);
    entry["path"] = controller.path;
    entry["compared"] = exitCode == kExitSuccess;
    all.push_back(std::move(entry));
  }
  if (options.json) WriteJsonDocument(context.console, all);
  return worst;
}

}  // namespace

int RunCheck(const CommandContext& context, DeviceSource& source, const CheckOptions& options) {
  if (options.all) return CheckAll(context, source, options);
  // With --json, stdout carries the JSON alone; the core's texts go to stderr.
  TerminalMessages messages(context.console, MessageOptions{.toStderr = options.json});
  TerminalTexts texts(context.console, context.texts, context.verbose);
  NoProgress progress;  // the check draws no bar and starts no update
  TerminalNotices notices(messages);
  TerminalComponents components(CommandPorts{.hid = source.Hid(), .clock = source.Time(), .texts = texts,
                                             .messages = messages, .progress = progress, .notices = notices});
  UpdateComponents& parts = components.parts;
  if (!options.device.empty()) {
    const Selection asked = SelectControllers(context, source, options.device, SelectionScope{.toStderr = options.json});
    if (asked.controllers.empty()) return asked.exitCode;
    parts.state.m_deviceChoice = ChoiceOf(asked.controllers.front());
  }
  PreflightResult checked;
  std::string result;
  int exitCode = Examine(context, parts, options.image, options.checkedImage, checked);
  if (exitCode == kExitSuccess) exitCode = Compare(context, parts, checked, options.json, result);
  if (exitCode == kExitSuccess) options.json ? context.console.Document(result) : context.console.Out(result);
  return exitCode;
}

}  // namespace ombrix::cli
