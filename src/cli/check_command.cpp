// check IMAGE: the comparison of the update's first pass, alone. The update's pre-flight check
// runs first, then every block of the image is compared with the controller's flash by CRC;
// nothing is erased or written, and the boot loader is not told that an update begins.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/preflight_notes.h"
#include "cli/terminal_ports.h"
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

}  // namespace

int RunCheck(const CommandContext& context, DeviceSource& source, const std::filesystem::path& image, bool json) {
  StdImageFile imageFile;
  // With --json, stdout carries the JSON alone; the core's texts go to stderr.
  TerminalMessages messages(context.console, false, json);
  TerminalTexts texts(context.console, context.texts, context.verbose);
  NoProgress progress;
  NoControls controls;
  UpdateComponents parts(UpdatePorts{.hid = source.Hid(), .imageFile = imageFile, .messages = messages,
                                     .progress = progress, .controls = controls, .texts = texts,
                                     .clock = source.Time()});

  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(image, error);
  if (error) path = image;
  PreflightOutcome preflight;
  UniqueDevice device;
  if (!parts.preflight.Examine(path, preflight, device)) {
    ExplainPreflight(context, source, preflight, image);
    return ExitCodeFor(preflight);
  }
  const FirmwareHeader& header = preflight.header;
  const std::uint32_t controllerVersion = preflight.deviceVersion;

  std::vector<Block> differing;
  std::uint64_t bytesToRewrite = 0;
  const std::optional<BlockDifference> stopped =
      CompareBlocks(parts.commands, device.Get(), header.imageSize, [&](const Block& block) {
        differing.push_back(block);
        bytesToRewrite += block.length;
        return true;
      });
  if (stopped) {
    if (stopped->failure == BlockFailure::ImageRead) {
      parts.link.ShowMessage(kFirmwareFileErrorText);
    } else {  // the core has shown "crc error"
      context.console.Err("The comparison stopped at block " + std::to_string(stopped->block.index) +
                          ": the controller did not answer.");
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
    context.console.Out(out.dump(2));
    return kExitSuccess;
  }
  std::string text = "controller " + FormatVersionValue(controllerVersion) + ", image " +
                     FormatVersionWithBeta(header.version, header.beta) + "\n";
  for (const Block& block : differing) {
    char line[80];
    std::snprintf(line, sizeof line, "block %4u  at 0x%06x  %4u bytes  differs\n", block.index, block.address,
                  static_cast<unsigned>(block.length));
    text += line;
  }
  if (differing.empty())
    text += "all " + std::to_string(blocks) + " blocks match the image";
  else
    text += std::to_string(differing.size()) + " of " + std::to_string(blocks) + " blocks differ (" +
            std::to_string(bytesToRewrite) + " bytes to rewrite)";
  context.console.Out(text);
  return kExitSuccess;
}

}  // namespace ombrix::cli
