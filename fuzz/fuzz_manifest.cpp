// The firmware manifest comes from whoever publishes it, or from a download: any bytes at all.
// Reading it, and putting an entry into it (ombrix-make-image --manifest, with notes that may be
// any bytes too), may refuse it but never crash or throw; what is accepted keeps its promises:
// every file stays beneath the manifest's folder, and a manifest written is read back whole.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "manifest/firmware_manifest.h"
#include "manifest/manifest_writer.h"

using namespace ombrix;

namespace {

// Resolved against a folder, an accepted file name stays beneath it, whatever the system.
void CheckStaysBeneath(std::string_view file) {
  if (ManifestFileProblem(file) != ManifestProblem::None) return;
  const std::filesystem::path base = "/base";
  const std::string resolved = (base / std::filesystem::path(file)).lexically_normal().generic_string();
  if (!resolved.starts_with("/base/") || resolved.size() <= 6 || file.back() == '.') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckStaysBeneath(text);

  const ManifestReading reading = ReadManifest(text);
  if (!reading.manifest) {
    if (reading.error.problem == ManifestProblem::None) std::abort();
    return 0;
  }
  for (const ManifestEntry& entry : reading.manifest->firmware) {
    CheckStaysBeneath(entry.file);
    if (NewestFor(*reading.manifest, entry.productId) == nullptr) std::abort();
  }
  // An entry into the manifest read, with notes of any bytes (the input with each byte's top bit
  // flipped: a manifest read is valid UTF-8, its flip mostly not): the result reads back.
  std::string notes(text);
  for (char& c : notes) c = static_cast<char>(c ^ 0x80);
  ManifestEntry added{.productId = 0xC3BE, .version = 231, .file = "fw-2.31.dat", .notes = notes};
  const ManifestUpdate update = PutManifestEntry(text, added);
  if (update.error.problem != ManifestProblem::None) std::abort();
  const ManifestReading again = ReadManifest(update.json);
  if (!again.manifest || NewestFor(*again.manifest, 0xC3BE) == nullptr) std::abort();
  return 0;
}
