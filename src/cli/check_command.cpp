// check IMAGE: the comparison of the update's first pass, alone. Every block of the image is
// compared with the controller's flash by CRC; nothing is erased or written, and the boot
// loader is not told that an update begins. --device takes another controller than the
// first, --all every one attached, one after the other.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/controller_selection.h"
#include "cli/core_texts.h"
#include "cli/exit_codes.h"
#include "cli/image_summary.h"
#include "cli/terminal_ports.h"
#include "cli/version_text.h"
#include "device/device_ids.h"
#include "device/flash_commands.h"
#include "firmware/std_image_file.h"
#include "update/firmware_selection.h"

namespace ombrix::cli {
namespace {

struct Block {
  std::uint32_t index;
  std::uint32_t address;
  std::uint32_t length;
};

struct Comparison {
  int exitCode = kExitSuccess;
  std::uint32_t controllerVersion = 0;
  std::vector<Block> differing;
  std::uint32_t blocks = 0;
  std::uint64_t bytesToRewrite = 0;
};

// One controller's comparison; the failures are shown as they happen.
Comparison Compare(const CommandContext& context, FlashCommands& commands, MessageSink& messages, DeviceSource& source,
                   const FirmwareHeader& header, const DeviceChoice& choice) {
  const auto show = [&messages](std::string_view text) { messages.ShowMessageBox(text, nullptr, MessageButtons::Ok); };
  Comparison result;
  DeviceHandle found = kNoDevice;
  commands.m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0], choice);
  const UniqueDevice device(commands.m_hid, found);
  if (device.Get() == kNoDevice) {
    show(LocalizedText(context.texts, kNoControllerText));
    const std::string advice = AccessAdvice(source.TakeDeniedBootLoaders());
    if (!advice.empty()) context.console.Err(advice);
    result.exitCode = kExitNoController;
    return result;
  }
  const std::uint16_t controllerProductId = commands.GetDevicePid(device.Get());
  if (std::uint32_t{controllerProductId} != std::uint32_t{header.productId}) {
    show(FormatRefusal(header.productId, controllerProductId));
    result.exitCode = kExitUsage;
    return result;
  }
  result.controllerVersion = commands.GetDeviceVersion(device.Get());

  for (std::uint32_t address = 0; address < header.imageSize; ++result.blocks) {
    const std::uint32_t length = std::min<std::uint32_t>(kBlockSize, header.imageSize - address);
    BlockFailure failure = BlockFailure::None;
    if (commands.CompareBlockCrc(device.Get(), address, length, &failure) == 0) {
      if (failure == BlockFailure::ImageRead) {
        show(kFirmwareFileErrorText);
        result.exitCode = kExitUpdateFailed;
        return result;
      }
      if (failure == BlockFailure::Exchange) {  // the core has shown "crc error"
        context.console.Err("The comparison stopped at block " + std::to_string(result.blocks) +
                            ": the controller did not answer.");
        result.exitCode = kExitUpdateFailed;
        return result;
      }
      result.differing.push_back({result.blocks, address, length});
      result.bytesToRewrite += length;
    }
    address += length;
  }
  return result;
}

nlohmann::json ToJson(const Comparison& result, const FirmwareHeader& header) {
  nlohmann::json list = nlohmann::json::array();
  for (const Block& block : result.differing)
    list.push_back({{"block", block.index}, {"address", block.address}, {"length", block.length}});
  return {
      {"controllerVersion", FormatVersionValue(result.controllerVersion)},
      {"imageVersion", FormatVersionWithBeta(header.version, header.beta)},
      {"blocks", result.blocks},
      {"differing", list},
      {"bytesToRewrite", result.bytesToRewrite},
  };
}

std::string ToText(const Comparison& result, const FirmwareHeader& header) {
  std::string text = "controller " + FormatVersionValue(result.controllerVersion) + ", image " +
                     FormatVersionWithBeta(header.version, header.beta) + "\n";
  for (const Block& block : result.differing) {
    char line[80];
    std::snprintf(line, sizeof line, "block %4u  at 0x%06x  %4u bytes  differs\n", block.index, block.address,
                  block.length);
    text += line;
  }
  if (result.differing.empty())
    text += "all " + std::to_string(result.blocks) + " blocks match the image";
  else
    text += std::to_string(result.differing.size()) + " of " + std::to_string(result.blocks) + " blocks differ (" +
            std::to_string(result.bytesToRewrite) + " bytes to rewrite)";
  return text;
}

}  // namespace

int RunCheck(const CommandContext& context, DeviceSource& source, const CheckOptions& options) {
  StdImageFile imageFile;
  // With --json, stdout carries the JSON alone; the core's texts go to stderr.
  TerminalMessages messages(context.console, false, options.json);
  FlashCommands commands(Ports{.hid = &source.Hid(), .imageFile = &imageFile, .messages = &messages});

  const ImageSummary summary = ReadImageSummary(imageFile, options.image);
  if (summary.read == ImageRead::OpenFailed) {
    context.console.Err(DescribeOpenFailure(options.image));
    return kExitUsage;
  }
  // The same refusal as the update's for a file that does not hold what its header announces.
  if (!summary.Complete()) {
    messages.ShowMessageBox(LocalizedText(context.texts, kImageNotRecognizedText), nullptr, MessageButtons::Ok);
    return kExitUsage;
  }
  const FirmwareHeader& header = summary.header;
  std::error_code error;
  commands.m_firmwarePath = std::filesystem::absolute(options.image, error);
  if (error) commands.m_firmwarePath = options.image;

  if (!options.all) {
    DeviceChoice choice;  // without --device: the first found, as the update takes it
    if (!options.device.empty()) {
      const Selection selection = SelectControllers(context, source, options.device, false, options.json);
      if (selection.controllers.empty()) return selection.exitCode;
      choice = ChoiceOf(selection.controllers.front());
    }
    const Comparison result = Compare(context, commands, messages, source, header, choice);
    if (result.exitCode != kExitSuccess) return result.exitCode;
    context.console.Out(options.json ? ToJson(result, header).dump(2) : ToText(result, header));
    return kExitSuccess;
  }

  const Selection selection = SelectControllers(context, source, {}, true, options.json);
  if (selection.controllers.empty()) return selection.exitCode;
  nlohmann::json all = nlohmann::json::array();
  bool allCompared = true;
  bool anyCompared = false;
  for (const AttachedController& controller : selection.controllers) {
    if (!options.json) context.console.Out(DisplayName(controller) + ":");
    const Comparison result = Compare(context, commands, messages, source, header, ChoiceOf(controller));
    allCompared = allCompared && result.exitCode == kExitSuccess;
    anyCompared = anyCompared || result.exitCode == kExitSuccess;
    if (options.json) {
      nlohmann::json entry = result.exitCode == kExitSuccess ? ToJson(result, header) : nlohmann::json::object();
      entry["location"] = controller.location.empty() ? nlohmann::json(nullptr) : nlohmann::json(controller.location);
      entry["path"] = controller.path;
      entry["compared"] = result.exitCode == kExitSuccess;
      all.push_back(std::move(entry));
    } else if (result.exitCode == kExitSuccess) {
      context.console.Out(ToText(result, header));
    }
  }
  if (options.json) context.console.Out(all.dump(2));
  return allCompared ? kExitSuccess : kExitUpdateFailed;
}

}  // namespace ombrix::cli
