// info IMAGE: what the header says and whether the file holds it all.
#include <nlohmann/json.hpp>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/open_failure.h"
#include "cli/terminal/utf8_path.h"
#include "shared/version_text.h"
#include "firmware/std_image_file.h"
#include "update/image_description.h"

namespace ombrix::cli {

int RunInfo(const CommandContext& context, const InfoOptions& options) {
  const std::filesystem::path& image = options.image;
  const bool json = options.json;
  StdImageFile imageFile;
  const ImageDescription summary = DescribeImage(imageFile, image);
  std::error_code error;
  if (summary.read == ImageRead::OpenFailed || std::filesystem::is_directory(image, error)) {
    context.console.Err(DescribeOpenFailure(image));
    return kExitUsage;
  }
  if (summary.read != ImageRead::Ok) {
    context.console.Err(Utf8FromPath(image) + ": " + std::to_string(summary.fileSize) +
                        " bytes, shorter than the " + std::to_string(kFirmwareHeaderSize) +
                        "-byte header of a firmware image");
    return kExitUsage;
  }
  const FirmwareHeader& header = summary.header;
  const std::uint32_t blocks = summary.Blocks();
  if (json) {
    const nlohmann::json out = {
        {"path", Utf8FromPath(image)},
        {"version", FormatVersion(header.version)},
        {"beta", std::uint16_t{header.beta}},
        {"versionValue", header.VersionValue()},
        {"imageSize", std::uint32_t{header.imageSize}},
        {"blocks", blocks},
        {"productId", FormatId(header.productId)},
        {"fileSize", summary.fileSize},
        {"neededSize", summary.NeededSize()},
        {"complete", summary.Complete()},
    };
    context.console.Out(out.dump(2));
  } else {
    std::string text;
    text += "file        " + Utf8FromPath(image) + " (" + std::to_string(summary.fileSize) + " bytes)\n";
    text += "version     " + FormatVersion(header.version) + "\n";
    text += "beta        " + std::to_string(std::uint16_t{header.beta}) +
            (header.beta == 0 ? " (a release)\n" : "\n");
    text += "image size  " + std::to_string(std::uint32_t{header.imageSize}) + " bytes (" + std::to_string(blocks) +
            " blocks of up to " + std::to_string(kBlockSize) + ")\n";
    text += "product id  " + FormatId(header.productId) + "\n";
    text += summary.Complete() ? "complete    yes\n"
                               : "complete    no: " + std::to_string(summary.NeededSize()) +
                                     " bytes needed (" + std::to_string(kFirmwareHeaderSize) +
                                     " + image size), the update would refuse it\n";
    context.console.Out(text);
  }
  return summary.Complete() ? kExitSuccess : kExitUsage;
}

}  // namespace ombrix::cli
