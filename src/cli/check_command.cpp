// check IMAGE: the comparison of the update's first pass, alone. Every block of the image is
// compared with the controller's flash by CRC; nothing is erased or written, and the boot
// loader is not told that an update begins.
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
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

}  // namespace

int RunCheck(const CommandContext& context, DeviceSource& source, const std::filesystem::path& image, bool json) {
  StdImageFile imageFile;
  // With --json, stdout carries the JSON alone; the core's texts go to stderr.
  TerminalMessages messages(context.console, false, json);
  FlashCommands commands(Ports{.hid = &source.Hid(), .imageFile = &imageFile, .messages = &messages});
  const auto show = [&messages](std::string_view text) { messages.ShowMessageBox(text, nullptr, MessageButtons::Ok); };

  const ImageSummary summary = ReadImageSummary(imageFile, image);
  if (summary.read == ImageRead::OpenFailed) {
    context.console.Err(DescribeOpenFailure(image));
    return kExitUsage;
  }
  // The same refusal as the update's for a file that does not hold what its header announces.
  if (!summary.Complete()) {
    show(LocalizedText(context.texts, TextId::ImageNotRecognized));
    return kExitUsage;
  }
  const FirmwareHeader& header = summary.header;
  std::error_code error;
  commands.m_firmwarePath = std::filesystem::absolute(image, error);
  if (error) commands.m_firmwarePath = image;

  DeviceHandle found = kNoDevice;
  commands.m_hid.FindDevice(&found, kBootVendorId, g_bootProductIds[0]);
  const UniqueDevice device(commands.m_hid, found);
  if (device.Get() == kNoDevice) {
    show(LocalizedText(context.texts, TextId::NoController));
    const std::string advice = AccessAdvice(source.TakeDeniedBootLoaders());
    if (!advice.empty()) context.console.Err(advice);
    return kExitNoController;
  }
  const std::uint16_t controllerProductId = commands.GetDevicePid(device.Get());
  if (std::uint32_t{controllerProductId} != std::uint32_t{header.productId}) {
    show(FormatRefusal(header.productId, controllerProductId));
    return kExitUsage;
  }
  const std::uint32_t controllerVersion = commands.GetDeviceVersion(device.Get());

  std::vector<Block> differing;
  std::uint32_t blocks = 0;
  std::uint64_t bytesToRewrite = 0;
  for (std::uint32_t address = 0; address < header.imageSize; ++blocks) {
    const std::uint32_t length = std::min<std::uint32_t>(kBlockSize, header.imageSize - address);
    BlockFailure failure = BlockFailure::None;
    if (commands.CompareBlockCrc(device.Get(), address, length, &failure) == 0) {
      if (failure == BlockFailure::ImageRead) {
        show(kFirmwareFileErrorText);
        return kExitUpdateFailed;
      }
      if (failure == BlockFailure::Exchange) {  // the core has shown "crc error"
        context.console.Err("The comparison stopped at block " + std::to_string(blocks) +
                            ": the controller did not answer.");
        return kExitUpdateFailed;
      }
      differing.push_back({blocks, address, length});
      bytesToRewrite += length;
    }
    address += length;
  }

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
                  block.length);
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
