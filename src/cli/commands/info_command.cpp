// info IMAGE: what the header says and whether the file holds it all.
#include <nlohmann/json.hpp>

#include "cli/terminal/json_output.h"
#include "cli/commands/command.h"
#include "cli/commands/manifest_option.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/open_failure.h"
#include "cli/terminal/utf8_path.h"
#include "shared/version_text.h"
#include "cli/translation/translate.h"
#include "firmware/std_image_file.h"
#include "update/image_description.h"

namespace ombrix::cli {

// Prints the header's fields as text or JSON and returns the exit code. An incomplete image is
// still described in full, but ends with the same code as one that cannot be read.
int RunInfo(const CommandContext& context, const InfoOptions& options) {
  const std::filesystem::path& image = options.image;
  const bool json = options.json;
  StdImageFile imageFile;
  const ImageDescription summary = DescribeImage(imageFile, image);
  std::error_code error;
  // A directory is told as an open failure whatever the read made of it; otherwise it could pass
  // for a file that is too short. The overload with an error code does not throw: if the path
  // cannot be examined it answers false, and the read's own result decides.
  if (summary.read == ImageProblem::NotOpened || std::filesystem::is_directory(image, error)) {
    context.console.Err(DescribeOpenFailure(image));
    return kExitUsage;
  }
  // Past this check the header has been read, so the fields below can be used. The casts match the
  // argument types to %llu and %zu, which a variadic format call does not convert itself.
  if (summary.read != ImageProblem::None) {
    context.console.Err(FormatText(_("%s: %llu bytes, shorter than the %zu-byte header of a firmware image"),
                                   ShownPath(image).c_str(), static_cast<unsigned long long>(summary.fileSize),
                                   static_cast<std::size_t>(kFirmwareHeaderSize)));
    return kExitUsage;
  }
  const FirmwareHeader& header = summary.header;
  const std::uint32_t blocks = summary.Blocks();
  if (json) {
    // The braces turn header fields into plain integers before the JSON library sees them, and
    // refuse a narrowing conversion. "version" is formatted without the beta number, which has its
    // own key; "versionValue" is the number itself.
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
    WriteJsonDocument(context.console, out);
  } else {
    std::string text;
    text += FormatText(_("file        %s (%llu bytes)\n"), ShownPath(image).c_str(),
                       static_cast<unsigned long long>(summary.fileSize));
    text += FormatText(_("version     %s\n"), FormatVersion(header.version).c_str());
    // Beta 0 marks a release; any other number is printed bare.
    text += header.beta == 0 ? FormatText(_("beta        %u (a release)\n"), unsigned{header.beta})
                             : FormatText(_("beta        %u\n"), unsigned{header.beta});
    // "Up to", because the last block may be shorter than the others.
    text += FormatText(_("image size  %u bytes (%u blocks of up to %u)\n"), unsigned{header.imageSize}, blocks,
                       static_cast<unsigned>(kBlockSize));
    text += FormatText(_("product id  %s\n"), FormatId(header.productId).c_str());
    // The size needed is the header plus the image size the header states, so a file cut short
    // after its header gets this far and is reported here, not as a read error.
    text += summary.Complete() ? std::string(_("complete    yes\n"))
                               : FormatText(_("complete    no: %llu bytes needed (%zu + image size), the update "
                                              "would refuse it\n"),
                                            static_cast<unsigned long long>(summary.NeededSize()),
                                            static_cast<std::size_t>(kFirmwareHeaderSize));
    context.console.Out(text);
  }
  // A script can thus test an image by the exit code alone: 0 when the file holds all of it, 2
  // when it does not.
  return summary.Complete() ? kExitSuccess : kExitUsage;
}

namespace {

// info touches no controller; with --trace its trace holds the image and the outcome, and
// under --replay the trace is read and the run checked against it as for any command.
class InfoCommand final : public Command {
 public:
  void Declare(CLI::App& command) override {
    AddImageArgument(command, options_.image)->required();
    command.add_flag("--json", options_.json, _("Print JSON"));
  }
  bool PrintsDocument() const override { return options_.json; }
  std::filesystem::path Image() const override { return options_.image; }
  // info takes no manifest, hence the empty path.
  CommandFiles Files() const override { return ImageAndManifestFiles(options_.image, {}); }
  // Runs the command without a device source. Run below gives the same result and leaves its
  // source unused, so both ways print the same and end with the same code.
  std::optional<int> RunAlone(const CommandContext& context) override { return RunInfo(context, options_); }
  int Run(const CommandContext& context, DeviceSource& /*source*/) override { return RunInfo(context, options_); }

 private:
  InfoOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() { return std::make_unique<InfoCommand>(); }

}  // namespace ombrix::cli
