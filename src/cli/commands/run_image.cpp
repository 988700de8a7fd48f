// The image of a flash, read and refused once (see run_image.h).
#include "cli/commands/run_image.h"

#include "cli/commands/exit_codes.h"
#include "cli/commands/open_failure.h"
#include "cli/terminal/terminal_ports.h"
#include "firmware/std_image_file.h"
#include "update/outcome_texts.h"
#include "update/image_source.h"
#include "update/preflight_check.h"

namespace ombrix::cli {

// Turns the image argument into bytes a flash can use, or into the exit code that says why it
// can't. The bytes come from `held` or from a read, and ExamineImage judges both alike. Only a
// pass fills in `bytes`, which is what Usable() looks at.
RunImage LoadRunImage(const CommandContext& context, bool toStderr, const std::filesystem::path& image,
                      const ImageBytes& held) {
  RunImage run{.path = image, .bytes = {}, .exitCode = kExitSuccess};
  std::error_code error;
  // With `error` passed, a failure to resolve the path does not throw: the path then stays as it
  // was given.
  const std::filesystem::path absolute = std::filesystem::absolute(image, error);
  if (!error) run.path = absolute;

  StdImageFile imageFile;
  ImageSource source(imageFile);
  // Comes before Load and under the same path, so that the load can find the held bytes.
  if (!held.Empty()) source.Hold(run.path, held);
  const ImageLoad loaded = source.Load(run.path);
  // Refused as a single flash's check refuses it, with the same box.
  const PreflightOutcome checked = ExamineImage(run.path, loaded);
  if (checked.kind != PreflightOutcomeKind::Passed) run.exitCode = ExitCodeFor(checked);
  if (checked.kind == PreflightOutcomeKind::FileNotOpened) {
    context.console.Err(DescribeOpenFailure(image));
  } else if (checked.kind != PreflightOutcomeKind::Passed) {
    TerminalTexts texts(context.console, context.texts, context.verbose);
    // An outcome may have no text; then the exit code alone tells of the refusal.
    if (const std::optional<std::string> text = PreflightOutcomeText(checked, texts))
      PrintText(context.console, toStderr, *text);
  } else {
    run.bytes = loaded.image;
  }
  return run;
}

}  // namespace ombrix::cli
