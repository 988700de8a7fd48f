// ombrix-make-image: writes a sample firmware image (header + payload) with the figures asked
// for, for the demo, the tests and trying the updater without a vendor's image. The payload is
// the sample firmware the simulated controller holds, so an image made here differs from the
// simulated flash in a few blocks only. It speaks the user's language as ombrix-update does,
// from the same catalog.
#include <CLI/CLI.hpp>

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "shared/build_info.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/not_empty.h"
#include "cli/files/run_files.h"
#include "cli/terminal/console.h"
#include "cli/terminal/language.h"
#include "cli/terminal/program_environment.h"
#include "cli/terminal/shown_text.h"
#include "cli/terminal/utf8_path.h"
#include "cli/tools/image_manifest.h"
#include "cli/translation/parser_words.h"
#include "cli/translation/translate.h"
#include "firmware/utf8_text.h"
#include "shared/sample_firmware.h"
#include "shared/version_text.h"

namespace {

using namespace ombrix;
using namespace ombrix::cli;

// Marked here and translated in Run, once StartTranslation has chosen the language.
constexpr const char* kDescription = N_(
    "Writes a sample firmware image: a 28-byte header, then the payload.\n"
    "Texts follow the locale (zh_CN: Chinese).");

// The paths arrive as UTF-8 (ProgramEnvironment), on Windows too.
int PutInManifest(Console& console, TextSet language, const std::string& manifest, const std::string& image,
                  const std::string& notes) {
  // Serves both ways in: the existing image of --add and the image Run has just written.
  const ManifestWrite written = PutImageInManifest(PathFromUtf8(manifest), PathFromUtf8(image), notes, language);
  if (!written.failure.empty()) {
    // The paths inside were escaped already; a second pass does no harm, as ShownText leaves
    // backslashes alone and "\x1b" stays "\x1b".
    console.Err(ShownText(written.failure));
    return kExitUpdateFailed;
  }
  console.Out(FormatText(written.replaced ? _("%s: replaced the entry for %s") : _("%s: added the entry for %s"),
                         ShownText(manifest).c_str(), ValidUtf8(written.entryFile).c_str()));
  return kExitSuccess;
}

// A value the option cannot take, named with the option by the command line library.
std::string VersionProblem(const std::string& text) {
  // The library's convention for a check: an empty string accepts the value, anything else is the
  // error text. The version is held as hundredths in 16 bits, so 2.31 is 231 and the largest,
  // 65535, is 655.35.
  return ParseVersion(text) ? std::string()
                            : FormatText(_("%s is not a version: give one such as 2.31 (at most 655.35)"),
                                         ShownText(text).c_str());
}

// Same convention as VersionProblem. Eight hex digits are what fits the 32-bit id.
std::string ProductIdProblem(const std::string& text) {
  return ParseHexId(text) ? std::string()
                          : FormatText(_("%s is not a product id: give 1 to 8 hex digits, such as c3be"),
                                       ShownText(text).c_str());
}

int Run(ProgramEnvironment& environment, Console& console) {
  // Must come before the parser is built: each _() below is looked up as its option is defined, so
  // a later start would leave the help untranslated.
  const TextSet language = StartTranslation(TextSetFromEnvironment());
  std::string output;
  // Version and product id are kept as text until the parse is over, so that the help shows the
  // defaults in the form a user types them and the checks can quote the value given.
  std::string version = FormatVersion(kSampleImageVersion);
  unsigned beta = 0;
  std::uint32_t size = kSampleImageSize;
  std::string productId = FormatId(kSampleProductId);
  std::string manifest;
  std::string notes;
  std::string existingImage;

  CLI::App app{_(kDescription), "ombrix-make-image"};
  app.set_version_flag("--version", VersionLine("ombrix-make-image"));
  CLI::Option* outputOption =
      app.add_option("-o,--output", output, _("The .dat file to write"))->type_name(_("FILE"))->check(NotEmpty());
  CLI::Option* manifestOption =
      app.add_option("--manifest", manifest,
                     _("Also put the image's entry, with its SHA-256, into this firmware manifest (created when missing)"))
          ->type_name(_("PATH"))
          ->check(NotEmpty());
  app.add_option("--notes", notes, _("The notes of the manifest entry"))->needs(manifestOption)->check(NotEmpty());
  // Because it excludes --output, one run either writes an image or takes an existing one, never
  // both.
  CLI::Option* addOption = app.add_option("--add", existingImage,
                                          _("Put this existing image into the manifest instead of writing one"))
                               ->type_name(_("IMAGE"))
                               ->needs(manifestOption)
                               ->excludes(outputOption)
                               ->check(NotEmpty());
  // Neither option can be marked required by itself, as one of the two is enough, so the rule is
  // checked once parsing is done. RequiredError is a ParseError and therefore ends in the catch
  // below like any other usage error. The pointers are captured by value; `app` owns the options
  // and outlives the callback.
  app.callback([outputOption, addOption] {
    if (outputOption->count() == 0 && addOption->count() == 0) throw CLI::RequiredError("--output or --add");
  });
  app.add_option("--image-version", version, _("Version, e.g. 2.31"))
      ->type_name(_("VERSION"))
      ->capture_default_str()
      ->check(NotEmpty())
      ->check(VersionProblem);
  // The range is what makes the narrowing to 16 bits further down lossless.
  app.add_option("--beta", beta, _("Beta number, 0 for a release"))
      ->type_name(_("BETA"))
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  // Counts the payload alone: 1000 here makes a file of 1028 bytes with the header. 0 is allowed
  // and gives a header without payload.
  app.add_option("--size", size, _("Payload bytes"))
      ->type_name(_("BYTES"))
      ->check(CLI::Range(0u, kMaxSampleImageSize))
      ->capture_default_str();
  app.add_option("--product-id", productId, _("Product id the image is for (hex)"))
      ->type_name(_("ID"))
      ->capture_default_str()
      ->check(NotEmpty())
      ->check(ProductIdProblem);
  TranslateHelpLabels(app);
  TranslateParseErrors(app, language);
  try {
    app.parse(environment.Argc(), environment.Argv());
  } catch (const CLI::ParseError& error) {
    // --help and --version arrive here as well, as exceptions with code 0. exit() prints the help,
    // the version or the error; the library's various error codes are all folded into kExitUsage.
    const int code = app.exit(error);
    return code == 0 ? kExitSuccess : kExitUsage;
  }
  // The image written is never the manifest, nor the manifest the image read or written.
  const std::vector<RunFile> files = {
      {PathFromUtf8(existingImage), FileAccess::Read, N_("the image (--add)")},
      {PathFromUtf8(output), FileAccess::Write, N_("the image (--output)")},
      {PathFromUtf8(manifest), FileAccess::Write, N_("the manifest (--manifest)")},
  };
  // Asked before anything is written, so a refusal leaves every file untouched. As --add and
  // --output exclude each other, at least one of the paths in the list is empty.
  if (const std::optional<std::string> refusal = RefuseRunFiles(files)) {
    console.Err(FormatText(_("ombrix-make-image: %s"), refusal->c_str()));
    return kExitUsage;
  }
  // The existing image's own header supplies version and product id, so the options for a sample's
  // figures play no part on this path.
  if (!existingImage.empty()) return PutInManifest(console, language, manifest, existingImage, notes);
  const std::optional<std::uint16_t> hundredths = ParseVersion(version);
  const std::optional<std::uint32_t> product = ParseHexId(productId);
  // Keeps the dereferences below valid without relying on the checks attached to the options.
  if (!hundredths || !product) return kExitUsage;  // the parse refused them already
  const ombrix::FirmwareHeader header =
      MakeSampleHeader(*hundredths, static_cast<std::uint16_t>(beta), size, *product);
  // An error_code is true when it holds an error, so success skips the block.
  if (const std::error_code error = WriteSampleImageFile(PathFromUtf8(output), header)) {
    console.Err(FormatText(_("%s cannot be written (%s): check that its folder exists and that you may write "
                             "there, then run again."),
                           ShownText(output).c_str(), ValidUtf8(error.message()).c_str()));
    return kExitUpdateFailed;
  }
  // Printed before the manifest is touched: if that step fails, the image still exists and has
  // been reported. The bytes shown are the payload's, without the header.
  console.Out(FormatText(_("%s: version %s, %u bytes, product id %s"), ShownText(output).c_str(),
                         FormatVersionWithBeta(*hundredths, static_cast<std::uint16_t>(beta)).c_str(), size,
                         FormatId(*product).c_str()));
  // PutInManifest reads the image back from disk, so the digest covers the file as it was really
  // written. The exit code is then the manifest's: a failure there fails the run although the
  // image stays.
  return manifest.empty() ? kExitSuccess : PutInManifest(console, language, manifest, output, notes);
}

}  // namespace

int main(int argc, char** argv) {
  // Both stand outside the try block, so that the console is still there for the handlers to print
  // on.
  ProgramEnvironment environment(argc, argv);
  Console console;
  // Whatever escapes ends the program with a message and its own code, never an abort.
  try {
    return Run(environment, console);
  } catch (const std::exception& error) {
    // The text of what() may come from the system in another encoding, so it is made valid UTF-8
    // before it is printed.
    console.Err(FormatText(_("ombrix-make-image: stopped by an unexpected error: %s"), ValidUtf8(error.what()).c_str()));
  } catch (...) {
    console.Err(_("ombrix-make-image: stopped by an unexpected error"));
  }
  // Reached only from the two handlers, as Run's result is returned directly.
  return kExitUnexpected;
}
