// One entry put into a manifest's JSON, the others and any hand-written notes kept.
#include "manifest/manifest_writer.h"

#include <nlohmann/json.hpp>

#include "firmware/number_text.h"
#include "firmware/utf8_text.h"

namespace ombrix {

ManifestUpdate PutManifestEntry(std::string_view existing, const ManifestEntry& entry) {
  using nlohmann::ordered_json;
  ManifestUpdate update;
  if (const ManifestProblem problem = ManifestFileProblem(entry.file); problem != ManifestProblem::None) {
    update.error = {"file", problem};
    return update;
  }
  ordered_json document = {{"firmware", ordered_json::array()}};
  if (!existing.empty()) {
    ManifestReading reading = ReadManifest(existing);
    if (!reading.manifest) {
      update.error = std::move(reading.error);
      return update;
    }
    document = ordered_json::parse(existing.begin(), existing.end(), nullptr, false);
  }
  ordered_json item = {{"productId", FormatHexId(entry.productId)},
                       {"version", FormatHundredths(entry.version)},
                       {"beta", entry.beta},
                       {"file", entry.file},
                       {"sha256", DigestToHex(entry.sha256)}};
  if (entry.size) item["size"] = *entry.size;
  // dump() throws on invalid UTF-8, so the notes are made valid before they go in.
  if (!entry.notes.empty()) item["notes"] = ValidUtf8(entry.notes);
  // ReadManifest has checked every entry, so each has these fields in their forms.
  for (ordered_json& old : document["firmware"]) {
    const ManifestReading one = ReadManifest(ordered_json{{"firmware", {old}}}.dump());
    const ManifestEntry& known = one.manifest->firmware.front();
    // Values are compared, not their text: 2.31 beta 1 is 231 | 1 << 16 = 65767. ReadManifest
    // refuses duplicates (SameVersion), so the first match is the only one.
    if (known.productId == entry.productId && known.VersionValue() == entry.VersionValue()) {
      // Notes written by hand stay unless new ones are given.
      if (entry.notes.empty() && old.contains("notes")) item["notes"] = old["notes"];
      old = std::move(item);
      update.replaced = true;
      break;
    }
  }
  if (!update.replaced) document["firmware"].push_back(std::move(item));
  update.json = document.dump(2) + "\n";
  return update;
}

}  // namespace ombrix
