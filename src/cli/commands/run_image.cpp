/*
 * Turns the image path of a run into bytes ready to flash, or into an exit code once the user has
 * been told the reason. The outcome of the load is sorted from a file that would not open, through
 * one not recognized, to any other failure; what remains is success.
 */
#include "cli/commands/run_image.h"

#include "cli/commands/exit_codes.h"
#include "cli/commands/open_failure.h"
#include "firmware/std_image_file.h"
#include "texts/localized_texts.h"
#include "update/image_source.h"
#include "update/outcome_texts.h"

namespace ombrix::cli {

RunImage LoadRunImage(const CommandContext& context, MessageSink& messages, const std::filesystem::path& image,
                      const ImageBytes& held) {
  // Starts out as a refusal: only the success branch replaces the exit code and fills the bytes.
  RunImage run{.path = image, .bytes = {}, .exitCode = kExitUsage};
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(image, error);
  if (!error) run.path = absolute;

  StdImageFile imageFile;
  ImageSource source(imageFile);
  // Must precede Load and use the same path, the absolute one when there is one.
  if (!held.Empty()) source.Hold(run.path, held);
  const ImageLoad loaded = source.Load(run.path);
  if (loaded.description.read == ImageRead::OpenFailed) {
    context.console.Err(DescribeOpenFailure(image));
  } else if (loaded.description.Refusal() != ImageRefusal::None) {
    messages.ShowMessageBox(LocalizedText(context.texts, TextId::ImageNotRecognized), nullptr, MessageButtons::Ok);
  } else if (!loaded.Loaded()) {
    messages.ShowMessageBox(kFirmwareFileErrorText, nullptr, MessageButtons::Ok);
  } else {
    run.bytes = loaded.image;
    run.exitCode = kExitSuccess;
  }
  return run;
}

}  // namespace ombrix::cli
