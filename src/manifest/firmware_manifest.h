#pragma once
// The firmware manifest: a small JSON file a maker publishes beside the images, naming for each
// product id the versions that exist, their files and their SHA-256 (docs/manifest.md).
// Reading it never throws: a manifest that cannot be used comes back as the field at fault and
// what is wrong with it.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/sha256.h"
#include "texts/localized_texts.h"

namespace ombrix {

struct ManifestEntry {
  std::uint32_t productId = 0;  // the id the controller reports for itself
  std::uint16_t version = 0;    // hundredths, as in the image's header
  std::uint16_t beta = 0;       // 0: a release
  std::string file{};           // relative to the manifest (ManifestFileProblem holds)
  Sha256Digest sha256{};        // of the whole image file
  std::string notes{};          // may be empty
  std::optional<std::uint64_t> size{};  // the file's length in bytes, when the manifest gives it

  // The image header's form: version low, beta high.
  std::uint32_t VersionValue() const { return std::uint32_t{version} | std::uint32_t{beta} << 16; }
};

struct FirmwareManifest {
  std::string name{};  // may be empty
  std::vector<ManifestEntry> firmware;
};

// What is wrong with a manifest, as a value: the texts for the user, in both languages, are
// in refusal_texts.cpp.
enum class ManifestProblem : unsigned char {
  None,
  NotJson,
  NotJsonObject,   // the document
  NotObject,       // an entry
  NotString,
  NotArray,
  Required,
  ProductId,
  Version,
  Beta,
  Size,
  FileEmpty,
  FileOutside,     // absolute, or with an empty, "." or ".." part
  FileCharacters,
  FileEndsInDot,   // a part ends in a dot, which Windows drops
  FileDeviceName,  // a part is a Windows device name
  Sha256,
  SameVersion,     // the same product id and version as the entry `other`
};

struct ManifestError {
  std::string field;  // "firmware[2].sha256"; empty for the document as a whole
  ManifestProblem problem = ManifestProblem::None;
  std::string other{};  // SameVersion: the earlier entry, "firmware[0]"

  bool Failed() const { return problem != ManifestProblem::None; }
  // "firmware[2].sha256: must be 64 hex digits", in `set`.
  std::string Text(TextSet set = TextSet::English) const;
  // The problem alone: "must be 64 hex digits".
  std::string ProblemText(TextSet set = TextSet::English) const;
};

struct ManifestReading {
  std::optional<FirmwareManifest> manifest;  // set when it can be used
  ManifestError error;                       // else what is wrong
};

ManifestReading ReadManifest(std::string_view json);

// Orders versions as releases go: by version, then by beta, where a release (beta 0) stands
// above every beta of its version.
std::strong_ordering CompareVersions(std::uint16_t version, std::uint16_t beta, std::uint16_t otherVersion,
                                     std::uint16_t otherBeta);
std::strong_ordering CompareVersionValues(std::uint32_t value, std::uint32_t otherValue);

// The newest entry for a controller that reports `productId`; nullptr when there is none.
const ManifestEntry* NewestFor(const FirmwareManifest& manifest, std::uint32_t productId);

// What installing `entry` does to a controller that reports `installed` (version low, beta
// high): a newer version, the same one again, or an older one than it has.
enum class InstallStep { Newer, Same, Older };
InstallStep StepTo(const ManifestEntry& entry, std::uint32_t installed);

// Why `file` may not be used, or None when it may: a plain relative path of letters, digits
// and . _ - + ~ in segments separated by '/', none of them empty, "." or "..". So a file never
// leaves the manifest's folder (or, for the page, its origin), whatever resolves it. Nor does
// it name something else on Windows: no segment ends in a dot (Windows drops it), and none is
// a device name (con, prn, aux, nul, com0-9, lpt0-9, in any case, with any extension).
ManifestProblem ManifestFileProblem(std::string_view file);

}  // namespace ombrix
