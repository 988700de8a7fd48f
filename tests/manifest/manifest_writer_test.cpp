/*
 * Checks PutManifestEntry, which takes the text of a manifest, or an empty string to start one,
 * and an entry to put in, and gives back the new text, whether an entry was replaced, and any
 * error. The results are read back through ReadManifest or a plain JSON parser, or passed in again
 * as the next existing manifest, so that reader and writer are held to the same format.
 */
#include "manifest/manifest_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

// Product id and digest are the same throughout, so version and beta alone decide whether two
// entries stand for the same firmware.
ManifestEntry Entry(std::uint16_t version, std::uint16_t beta, const std::string& file, const std::string& notes = "") {
  ManifestEntry entry{.productId = 0xC3BE, .version = version, .beta = beta, .file = file, .notes = notes};
  entry.sha256.fill(0xAB);
  return entry;
}

TEST(ManifestWriter, NewManifestReadsBackAsWritten) {
  ManifestEntry written = Entry(231, 0, "fw-2.31.dat", "Faster.");
  written.size = 4124;
  const ManifestUpdate update = PutManifestEntry("", written);
  ASSERT_FALSE(update.error.Failed()) << update.error.Text();
  EXPECT_FALSE(update.replaced);
  const ManifestReading reading = ReadManifest(update.json);
  ASSERT_TRUE(reading.manifest) << reading.error.Text();
  ASSERT_EQ(reading.manifest->firmware.size(), 1u);
  const ManifestEntry& entry = reading.manifest->firmware[0];
  EXPECT_EQ(entry.productId, 0xC3BEu);
  EXPECT_EQ(entry.VersionValue(), 231u);
  EXPECT_EQ(entry.file, "fw-2.31.dat");
  EXPECT_EQ(entry.sha256, Entry(0, 0, "x").sha256);
  EXPECT_EQ(entry.notes, "Faster.");
  EXPECT_EQ(entry.size, 4124u);
  // Looks at the text itself because reading back would not show the case of the digits: the
  // writer uses lower case, 0xAB becoming "ab".
  EXPECT_NE(update.json.find("\"sha256\": \"abab"), std::string::npos);
}

// The same product id and version again replaces its entry; everything else stays as it was.
TEST(ManifestWriter, ReplacesTheSameVersionAndKeepsTheRest) {
  // The inner call starts the manifest and its text goes into the outer one, giving the release
  // 2.30 first and 2.31 beta 1 second.
  const std::string existing = PutManifestEntry(PutManifestEntry("", Entry(230, 0, "old.dat", "By hand.")).json,
                                                Entry(231, 1, "beta.dat"))
                                   .json;
  nlohmann::json withExtras = nlohmann::json::parse(existing);
  withExtras["name"] = "Ombrix controller firmware";
  withExtras["homepage"] = "kept";

  // The new entry carries no notes, which decides what happens to the old ones below.
  const ManifestUpdate update = PutManifestEntry(withExtras.dump(), Entry(230, 0, "new.dat"));
  ASSERT_FALSE(update.error.Failed()) << update.error.Text();
  EXPECT_TRUE(update.replaced);
  const nlohmann::json written = nlohmann::json::parse(update.json);
  EXPECT_EQ(written["homepage"], "kept");
  EXPECT_EQ(written["name"], "Ombrix controller firmware");
  ASSERT_EQ(written["firmware"].size(), 2u);
  // The entry is replaced where it stood, keeping its place in the list.
  EXPECT_EQ(written["firmware"][0]["file"], "new.dat");
  // Empty notes in the new entry do not wipe notes already in the manifest.
  EXPECT_EQ(written["firmware"][0]["notes"], "By hand.");
  EXPECT_EQ(written["firmware"][1]["file"], "beta.dat");

  // The beta is part of what identifies an entry: 2.30 beta 2 is added beside the release 2.30
  // instead of replacing it.
  const ManifestUpdate added = PutManifestEntry(update.json, Entry(230, 2, "b2.dat"));
  EXPECT_FALSE(added.replaced);
  EXPECT_EQ(nlohmann::json::parse(added.json)["firmware"].size(), 3u);
}

TEST(ManifestWriter, LeavesABrokenManifestOrABadFileAlone) {
  // The entry on hand is good, but the manifest it should join cannot be read, and the error
  // points into that manifest.
  const ManifestUpdate broken = PutManifestEntry(R"({"firmware": [{"productId": "c3be"}]})", Entry(231, 0, "a.dat"));
  EXPECT_EQ(broken.error.field, "firmware[0].version");
  // On an error the text is empty, so there is no half-changed manifest to write out.
  EXPECT_EQ(broken.json, "");
  const ManifestUpdate escaping = PutManifestEntry("", Entry(231, 0, "../a.dat"));
  // The entry is not in a list yet, so its field is named without "firmware[...]".
  EXPECT_EQ(escaping.error.field, "file");
  EXPECT_EQ(escaping.json, "");
}

}  // namespace
}  // namespace ombrix
