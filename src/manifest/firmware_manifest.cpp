// Reading a firmware manifest, each entry and file name checked, and the newest entry for a product.
#include "manifest/firmware_manifest.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "firmware/firmware_header.h"
#include "firmware/number_text.h"
#include "manifest/manifest_limits.h"

namespace ombrix {
namespace {

using nlohmann::json;

// The length test comes first and keeps every two-digit substr below inside the text. Upper and
// lower case digits both pass.
std::optional<Sha256Digest> ParseDigest(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  Sha256Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const std::optional<std::uint32_t> byte = ParseHexId(text.substr(2 * i, 2));
    if (!byte) return std::nullopt;  // "0x" is no byte either: nothing is left after the prefix
    digest[i] = static_cast<std::uint8_t>(*byte);
  }
  return digest;
}

// Reads one entry; the problem with it, or empty.
ManifestError ReadEntry(const json& item, const std::string& at, ManifestEntry& entry) {
  // On failure `entry` may be partly filled, so the caller must drop it. The text fields are all
  // fetched before any is parsed: a missing sha256 is reported ahead of a malformed version.
  if (!item.is_object()) return {at, ManifestProblem::NotObject};
  // Copies the string under `key` to `out`. An absent optional key leaves `out` as it was; a
  // present one must still be a string.
  const auto text = [&](const char* key, bool required, std::string& out) -> std::optional<ManifestError> {
    const auto found = item.find(key);
    if (found == item.end()) {
      if (required) return ManifestError{at + "." + key, ManifestProblem::Required};
      return std::nullopt;
    }
    if (!found->is_string()) return ManifestError{at + "." + key, ManifestProblem::NotString};
    out = found->get_ref<const std::string&>();
    return std::nullopt;
  };
  std::string productId, version, digest;
  for (const auto& [key, out, required] : {std::tuple{"productId", &productId, true}, std::tuple{"version", &version, true},
                                           std::tuple{"file", &entry.file, true}, std::tuple{"sha256", &digest, true},
                                           std::tuple{"notes", &entry.notes, false}})
    if (std::optional<ManifestError> error = text(key, required, *out)) return *error;

  // Hex digits alone: the reading of ids elsewhere takes a "0x" prefix, the manifest does not.
  const bool digitsOnly = std::all_of(productId.begin(), productId.end(),
                                      [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  // An empty productId passes the digit test, since all_of holds for no characters, and is refused
  // by ParseHexId.
  const std::optional<std::uint32_t> id = digitsOnly ? ParseHexId(productId) : std::nullopt;
  if (!id) return {at + ".productId", ManifestProblem::ProductId};
  entry.productId = *id;
  const std::optional<std::uint16_t> hundredths = ParseHundredths(version);
  if (!hundredths) return {at + ".version", ManifestProblem::Version};
  entry.version = *hundredths;
  if (const auto beta = item.find("beta"); beta != item.end()) {
    // The parser stores -1 as signed and 1.0 as floating point, so neither counts as unsigned.
    // Reading 64 bits before the range test keeps 65536 from being cut to 0, which would mark a
    // release.
    if (!beta->is_number_unsigned() || beta->get<std::uint64_t>() > 0xFFFF)
      return {at + ".beta", ManifestProblem::Beta};
    entry.beta = static_cast<std::uint16_t>(beta->get<std::uint64_t>());
  }
  if (const auto size = item.find("size"); size != item.end()) {
    // An image file is never shorter than its header, so a size below 28 is refused along with one
    // above the limit.
    if (!size->is_number_unsigned() || size->get<std::uint64_t>() < kFirmwareHeaderSize ||
        size->get<std::uint64_t>() > kMaxManifestImageBytes)
      return {at + ".size", ManifestProblem::Size};
    entry.size = size->get<std::uint64_t>();
  }
  if (const ManifestProblem problem = ManifestFileProblem(entry.file); problem != ManifestProblem::None)
    return {at + ".file", problem};
  const std::optional<Sha256Digest> sha = ParseDigest(digest);
  if (!sha) return {at + ".sha256", ManifestProblem::Sha256};
  entry.sha256 = *sha;
  return {};
}

// The names Windows keeps for its devices, whatever their case and extension: "nul.dat" opens
// the null device there, "con.dat" the console. The digit names take 0 too, as newer Windows
// reserves them.
bool WindowsDeviceName(std::string_view segment) {
  // Cut at the first point, not the last: "con.tar.gz" has the stem "con".
  std::string stem(segment.substr(0, segment.find('.')));
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9';
}

// Fixed ASCII ranges, whatever the locale. Backslash, colon, space and bytes above 0x7F are
// outside them, so "C:" or a path with backslashes is refused.
bool SegmentCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || c == '+' || c == '~';
}

}  // namespace

ManifestReading ReadManifest(std::string_view text) {
  // The last argument turns exceptions off: bad JSON comes back as a discarded value, which must
  // be tested before any other use. Keys not looked up here are ignored.
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) return {std::nullopt, {"", ManifestProblem::NotJson}};
  if (!document.is_object()) return {std::nullopt, {"", ManifestProblem::NotJsonObject}};
  FirmwareManifest manifest;
  if (const auto name = document.find("name"); name != document.end()) {
    if (!name->is_string()) return {std::nullopt, {"name", ManifestProblem::NotString}};
    manifest.name = name->get_ref<const std::string&>();
  }
  const auto firmware = document.find("firmware");
  if (firmware == document.end()) return {std::nullopt, {"firmware", ManifestProblem::Required}};
  if (!firmware->is_array()) return {std::nullopt, {"firmware", ManifestProblem::NotArray}};
  for (std::size_t i = 0; i < firmware->size(); ++i) {
    const std::string at = "firmware[" + std::to_string(i) + "]";
    ManifestEntry entry;
    // One bad entry refuses the whole manifest, the good entries before it included.
    if (ManifestError error = ReadEntry((*firmware)[i], at, entry); error.Failed())
      return {std::nullopt, std::move(error)};
    // Two files for one version would leave the choice to the order of the list.
    for (std::size_t j = 0; j < manifest.firmware.size(); ++j) {
      const ManifestEntry& earlier = manifest.firmware[j];
      if (earlier.productId == entry.productId && earlier.VersionValue() == entry.VersionValue())
        return {std::nullopt, {at, ManifestProblem::SameVersion, "firmware[" + std::to_string(j) + "]"}};
    }
    // Added only after the comparison with the earlier entries, so the list never holds two
    // entries with the same product, version and beta.
    manifest.firmware.push_back(std::move(entry));
  }
  return {std::move(manifest), {}};
}

std::strong_ordering CompareVersions(std::uint16_t version, std::uint16_t beta, std::uint16_t otherVersion,
                                     std::uint16_t otherBeta) {
  if (version != otherVersion) return version <=> otherVersion;
  // A release comes after all of its betas.
  const auto rank = [](std::uint16_t b) { return b == 0 ? 0x10000u : unsigned{b}; };
  // Beta 0 ranks as 65536, above the largest beta, 65535. So 2.31 beta 2 comes before 2.31 beta 3,
  // and both come before the release 2.31.
  return rank(beta) <=> rank(otherBeta);
}

// The packed values must not be compared as plain numbers, because beta sits in the high half:
// 2.30 beta 2 is 0x000200E6 and would beat the release 2.31, 0x000000E7. Split into halves, 230
// against 231 decides.
std::strong_ordering CompareVersionValues(std::uint32_t value, std::uint32_t otherValue) {
  return CompareVersions(static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(value >> 16),
                         static_cast<std::uint16_t>(otherValue), static_cast<std::uint16_t>(otherValue >> 16));
}

// The result points into `manifest.firmware` and is valid only while that list lives unchanged;
// nullptr when no entry has this product id. Betas compete with releases.
const ManifestEntry* NewestFor(const FirmwareManifest& manifest, std::uint32_t productId) {
  const ManifestEntry* newest = nullptr;
  for (const ManifestEntry& entry : manifest.firmware)
    if (entry.productId == productId &&
        (!newest || CompareVersionValues(entry.VersionValue(), newest->VersionValue()) > 0))
      newest = &entry;
  return newest;
}

// `installed` is a packed version value, beta in the high half. Product ids are not compared here,
// so the entry must already be one for the device.
InstallStep StepTo(const ManifestEntry& entry, std::uint32_t installed) {
  const std::strong_ordering order = CompareVersionValues(entry.VersionValue(), installed);
  if (order > 0) return InstallStep::Newer;
  return order == 0 ? InstallStep::Same : InstallStep::Older;
}

// Checks the path segment by segment and returns the first problem. "fw/../a.dat" passes "fw" and
// fails at ".."; a leading slash or a double one fails as an empty segment.
ManifestProblem ManifestFileProblem(std::string_view file) {
  if (file.empty()) return ManifestProblem::FileEmpty;
  std::size_t start = 0;
  // `<=` gives a path ending in a slash one more turn: for "fw/" start becomes 3, the size, and
  // the empty last segment is refused.
  while (start <= file.size()) {
    std::size_t end = file.find('/', start);
    if (end == std::string_view::npos) end = file.size();
    const std::string_view segment = file.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..")
      return ManifestProblem::FileOutside;
    for (const char c : segment)
      if (!SegmentCharacter(c)) return ManifestProblem::FileCharacters;
    // Windows drops a final dot from a name: "fw.dat." would open "fw.dat".
    if (segment.back() == '.') return ManifestProblem::FileEndsInDot;
    if (WindowsDeviceName(segment)) return ManifestProblem::FileDeviceName;
    // After the last segment `end` is the size, so start passes it and the loop ends.
    start = end + 1;
  }
  return ManifestProblem::None;
}

}  // namespace ombrix
