// ombrix-make-image: writes a sample firmware image (header + payload) with the figures asked
// for, for the demo, the tests and trying the updater without a vendor's image. The payload is
// the sample firmware the simulated controller holds, so an image made here differs from the
// simulated flash in a few blocks only.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

#include "shared/build_info.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/not_empty.h"
#include "cli/files/run_files.h"
#include "cli/terminal/program_environment.h"
#include "cli/terminal/utf8_path.h"
#include "cli/tools/image_manifest.h"
#include "firmware/utf8_text.h"
#include "shared/sample_firmware.h"
#include "shared/version_text.h"

namespace {

using namespace ombrix;
using namespace ombrix::cli;

// The paths arrive as UTF-8 (ProgramEnvironment), on Windows too.
int PutInManifest(const std::string& manifest, const std::string& image, const std::string& notes) {
  const ManifestWrite written = PutImageInManifest(PathFromUtf8(manifest), PathFromUtf8(image), notes);
  if (!written.failure.empty()) {
    std::fprintf(stderr, "%s\n", ShownText(written.failure).c_str());
    return kExitUpdateFailed;
  }
  std::printf("%s: %s the entry for %s\n", ShownText(manifest).c_str(), written.replaced ? "replaced" : "added",
              ValidUtf8(written.entryFile).c_str());
  return kExitSuccess;
}

int Run(ProgramEnvironment& environment) {
  std::string output;
  std::string version = FormatVersion(kSampleImageVersion);
  unsigned beta = 0;
  std::uint32_t size = kSampleImageSize;
  std::string productId = FormatId(kSampleProductId);
  std::string manifest;
  std::string notes;
  std::string existingImage;

  CLI::App app{"Writes a sample firmware image: a 28-byte header, then the payload.", "ombrix-make-image"};
  app.set_version_flag("--version", VersionLine("ombrix-make-image"));
  CLI::Option* outputOption = app.add_option("-o,--output", output, "The .dat file to write")->check(NotEmpty());
  CLI::Option* manifestOption =
      app.add_option("--manifest", manifest,
                     "Also put the image's entry, with its SHA-256, into this firmware manifest (created when missing)")
          ->type_name("PATH")
          ->check(NotEmpty());
  app.add_option("--notes", notes, "The notes of the manifest entry")->needs(manifestOption)->check(NotEmpty());
  CLI::Option* addOption = app.add_option("--add", existingImage,
                                          "Put this existing image into the manifest instead of writing one")
                               ->type_name("IMAGE")
                               ->needs(manifestOption)
                               ->excludes(outputOption)
                               ->check(NotEmpty());
  app.callback([outputOption, addOption] {
    if (outputOption->count() == 0 && addOption->count() == 0) throw CLI::RequiredError("--output");
  });
  app.add_option("--image-version", version, "Version, e.g. 2.31")->capture_default_str()->check(NotEmpty());
  app.add_option("--beta", beta, "Beta number, 0 for a release")->check(CLI::Range(0, 65535))->capture_default_str();
  app.add_option("--size", size, "Payload bytes")->check(CLI::Range(0u, kMaxSampleImageSize))->capture_default_str();
  app.add_option("--product-id", productId, "Product id the image is for (hex)")->capture_default_str()->check(NotEmpty());
  try {
    app.parse(environment.Argc(), environment.Argv());
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitSuccess : kExitUsage;
  }
  // The image written is never the manifest, nor the manifest the image read or written.
  const std::vector<RunFile> files = {
      {PathFromUtf8(existingImage), FileAccess::Read, "the image (--add)"},
      {PathFromUtf8(output), FileAccess::Write, "the image (--output)"},
      {PathFromUtf8(manifest), FileAccess::Write, "the manifest (--manifest)"},
  };
  if (const std::optional<std::string> refusal = RefuseRunFiles(files)) {
    std::fprintf(stderr, "ombrix-make-image: %s\n", refusal->c_str());
    return kExitUsage;
  }
  if (!existingImage.empty()) return PutInManifest(manifest, existingImage, notes);
  const std::optional<std::uint16_t> hundredths = ParseVersion(version);
  const std::optional<std::uint32_t> product = ParseHexId(productId);
  if (!hundredths || !product) {
    std::fprintf(stderr, "%s\n", !hundredths ? "--image-version: a version such as 2.31 (at most 655.35)"
                                             : "--product-id: 1 to 8 hex digits, such as c3be");
    return kExitUsage;
  }
  const ombrix::FirmwareHeader header =
      MakeSampleHeader(*hundredths, static_cast<std::uint16_t>(beta), size, *product);
  if (const std::string failure = WriteSampleImage(PathFromUtf8(output), header); !failure.empty()) {
    std::fprintf(stderr, "%s\n", ShownText(failure).c_str());
    return kExitUpdateFailed;
  }
  std::printf("%s: version %s, %u bytes, product id %s\n", ShownText(output).c_str(),
              FormatVersionWithBeta(*hundredths, static_cast<std::uint16_t>(beta)).c_str(), size,
              FormatId(*product).c_str());
  return manifest.empty() ? kExitSuccess : PutInManifest(manifest, output, notes);
}

}  // namespace

int main(int argc, char** argv) {
  ProgramEnvironment environment(argc, argv);
  // Whatever escapes ends the program with a message and its own code, never an abort.
  try {
    return Run(environment);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ombrix-make-image: stopped by an unexpected error: %s\n", ValidUtf8(error.what()).c_str());
  } catch (...) {
    std::fprintf(stderr, "ombrix-make-image: stopped by an unexpected error\n");
  }
  return kExitUnexpected;
}
