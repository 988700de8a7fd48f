// ?manifest= on the page: the manifest's rules are the core's (src/manifest/), the same that
// ombrix-update applies. The page fetches; these exports read the manifest, name the entry to
// offer for the controller's product id and version, and check the downloaded image against
// the entry it was downloaded for (the page passes that entry's number with the bytes) before
// the page lets the usual update see it.
#include <emscripten.h>

#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "shared/version_text.h"
#include "manifest/firmware_manifest.h"
#include "manifest/image_check.h"
#include "manifest/refusal_texts.h"

namespace {

using namespace ombrix;

std::optional<FirmwareManifest> g_manifest;
std::string g_returned;

TextSet TextSetOf(int chinese) { return chinese ? TextSet::Chinese : TextSet::English; }

const char* Returned(std::string text) {
  g_returned = std::move(text);
  return g_returned.c_str();
}

// The words of the offer's "step"; the page's texts are keyed by them.
const char* InstallStepWord(InstallStep step) {
  switch (step) {
    case InstallStep::Newer: return "newer";
    case InstallStep::Same: return "same";
    case InstallStep::Older: return "older";
  }
  return "older";
}

}  // namespace

extern "C" {

// Reads the manifest's text: {"ok":true}, or {"ok":false,"error":"firmware[0].sha256: must be
// 64 hex digits"} (in Chinese when `chinese`). A manifest that cannot be used replaces any
// earlier one with none.
EMSCRIPTEN_KEEPALIVE const char* ombrix_read_manifest(const char* text, int chinese) {
  ManifestReading reading = ReadManifest(text);
  g_manifest = std::move(reading.manifest);
  if (!g_manifest) return Returned(nlohmann::json{{"ok", false}, {"error", reading.error.Text(TextSetOf(chinese))}}.dump());
  return Returned(nlohmann::json{{"ok", true}}.dump());
}

// The newest entry for a controller that reports `productId` and `versionValue` (version low,
// beta high): {"found":true,"entry":2,"file":...,"version":"2.31 beta 2","now":"2.30",
// "notes":...,"size":65564 (null when the manifest does not say),"step":"newer"} or
// {"found":false}. "entry" is the entry's number in the manifest, for ombrix_check_download;
// "step" what installing it does: "newer", "same" (installed again) or "older" (the controller
// has a newer version than every entry for its product id).
EMSCRIPTEN_KEEPALIVE const char* ombrix_manifest_offer(unsigned productId, unsigned versionValue) {
  const ManifestEntry* entry = g_manifest ? NewestFor(*g_manifest, productId) : nullptr;
  if (!entry) return Returned(nlohmann::json{{"found", false}}.dump());
  return Returned(nlohmann::json{{"found", true},
                                 {"entry", entry - g_manifest->firmware.data()},
                                 {"file", entry->file},
                                 {"version", FormatVersionWithBeta(entry->version, entry->beta)},
                                 {"now", FormatVersionValue(versionValue)},
                                 {"notes", entry->notes},
                                 {"size", entry->size ? nlohmann::json(*entry->size) : nlohmann::json(nullptr)},
                                 {"step", InstallStepWord(StepTo(*entry, versionValue))}}
                      .dump());
}

// Checks `size` bytes at `bytes` (the downloaded image) against entry number `entry` of the
// manifest, the one the page downloaded them for: its SHA-256, then its header's product id
// and version, then that it holds the payload its header announces (ImageForEntry, as
// ombrix-update checks it): {"match":"matches"}, or {"match":"other-digest","why":"its SHA-256 is not the one
// the manifest gives"} (in Chinese when `chinese`), the same reason ombrix-update gives;
// "other-digest" when there is no such entry.
EMSCRIPTEN_KEEPALIVE const char* ombrix_check_download(const std::uint8_t* bytes, int size, int entry, int chinese) {
  const bool known = g_manifest && size >= 0 && entry >= 0 && static_cast<std::size_t>(entry) < g_manifest->firmware.size();
  const ImageProblem problem =
      known ? ImageForEntry(std::span(bytes, static_cast<std::size_t>(size)), g_manifest->firmware[static_cast<std::size_t>(entry)])
                  .problem
            : ImageProblem::OtherDigest;
  // "matches" rather than the problem's "none": the word the page has always read.
  nlohmann::json result{{"match", problem == ImageProblem::None ? "matches" : ImageProblemWord(problem)}};
  if (problem != ImageProblem::None) result["why"] = ImageProblemText(problem, TextSetOf(chinese));
  return Returned(result.dump());
}

}  // extern "C"
