// flash, check and list with --manifest against the built-in simulated controller (version
// 2.30, product id c3be), and ombrix-make-image writing the manifests they read.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;

// Runs flash, check and list as commands against a manifest kept in the test's folder and judges
// them by exit code, stderr and stdout. A test first publishes images, which creates the entries,
// may then rewrite the manifest's JSON or damage an image, and only then starts the command. The
// shared state is on disk, so a change counts for every later run. Entries stand in the order they
// were published, and the tests index them by that order.
class ManifestCli : public CliTest {
 protected:
  // An image in the test's folder, entered into its manifest by ombrix-make-image.
  void Publish(const std::string& name, std::vector<std::string> args) {
    args.insert(args.end(), {"--manifest", Manifest().string()});
    MakeImage(name, args);
  }
  std::filesystem::path Manifest() const { return m_folder / "manifest.json"; }

  // Reads the file afresh on each call. Parsing throws when the file is missing or empty, so
  // something must have been published or written before.
  json ReadManifest() const { return json::parse(std::ifstream(Manifest())); }
  // The temporary stream closes at the end of the statement, so the whole text is on disk before a
  // command is started.
  void WriteManifest(const std::string& text) const { std::ofstream(Manifest(), std::ios::trunc) << text; }

  ChildResult Flash(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--simulate", "flash", "--yes", "--manifest", Manifest().string()};
    args.insert(args.end(), more.begin(), more.end());
    return Update(args);
  }
};

// The newest for c3be is the release 2.31: above its own beta, above 2.29, whatever the order,
// and the other product's later version is not taken.
TEST_F(ManifestCli, FlashInstallsTheNewestEntryForTheControllersProductId) {
  Publish("fw-2.29.dat", {"--image-version", "2.29"});
  Publish("fw-2.31.dat", {"--image-version", "2.31", "--notes", "Faster."});
  // Has the same version number as the release and is published after it, so taking the last of
  // equal numbers would pick the beta.
  Publish("fw-2.31b3.dat", {"--image-version", "2.31", "--beta", "3"});
  Publish("other-9.99.dat", {"--image-version", "9.99", "--product-id", "1234"});
  // Four entries also show that a beta does not replace the release of the same number.
  ASSERT_EQ(ReadManifest()["firmware"].size(), 4U);
  EXPECT_EQ(ReadManifest()["firmware"][1]["notes"], "Faster.");

  const ChildResult run = Flash();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "From the manifest: fw-2.31.dat, version 2.31."));
  EXPECT_TRUE(Contains(run.out, "Firmware Version:  2.31 and current is 2.30 \n"));
  EXPECT_TRUE(Contains(run.out, " update success \n"));

  // Still finds 2.30 after the flash above: each run starts with a simulated controller of its
  // own.
  const ChildResult listed = Update({"--simulate", "list", "--manifest", Manifest().string()});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_TRUE(Contains(listed.out, "version 2.30  newest 2.31\n"));
  const ChildResult asJson = Update({"--simulate", "list", "--json", "--manifest", Manifest().string()});
  EXPECT_EQ(json::parse(asJson.out)[0]["newest"]["versionValue"], 231);

  const ChildResult checked = Update({"--simulate", "check", "--manifest", Manifest().string()});
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_TRUE(Contains(checked.out, "3 of 16 blocks differ"));
}

TEST_F(ManifestCli, EveryControllerOfTheBenchGetsItsEntry) {
  Publish("fw-2.31.dat", {});
  // Exit code 0 carries the success of both updates; the locations below only show that both
  // controllers were named.
  const ChildResult run = Flash({"--all", "--sim-count", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "sim-1"));
  EXPECT_TRUE(Contains(run.out, "sim-2"));
}

TEST_F(ManifestCli, ControllerAlreadyAtTheNewestIsToldAndMayReinstall) {
  Publish("fw-2.30.dat", {"--image-version", "2.30"});
  // Being up to date is a notice on stderr, not a refusal: with --yes the same version is written
  // again and ends in success.
  const ChildResult run = Flash();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "sim-1 already has 2.30, the newest in the manifest"));
  EXPECT_TRUE(Contains(run.out, " update success \n"));
}

// Nothing reaches the controller: no comparison, no progress, the image-refused code.
TEST_F(ManifestCli, ImageThatIsNotTheEntrysIsRefusedBeforeTheUpdate) {
  Publish("fw-2.31.dat", {});
  Publish("fw-2.30.dat", {"--image-version", "2.30"});
  // Taken while both digests are right, as the base for the renamed manifest below.
  const std::string intact = ReadManifest().dump();

  {  // one byte of the payload changed after publishing
    // Opened for reading as well as writing, because writing alone would empty the file. The block
    // closes the stream, so the changed byte is on disk before the flash.
    std::fstream image(m_folder / "fw-2.31.dat", std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(1000);
    image.put('\x55');
  }
  ChildResult run = Flash();
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, "is refused: its SHA-256 is not the one the manifest gives."));
  EXPECT_EQ(run.out, "");

  // The right digest, but the manifest calls 2.30's file 2.35.
  json renamed = json::parse(intact);
  // Entry 1 is the 2.30 image, published second. As 2.35 it outranks 2.31, so the flash picks it
  // and not the file damaged above, and its matching digest lets the check get as far as the
  // header.
  renamed["firmware"][1]["version"] = "2.35";
  WriteManifest(renamed.dump());
  run = Flash();
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, "its header names another version than the manifest"));
  EXPECT_EQ(run.out, "");

  // The manifest still names this file as its newest, so an image that is not there ends in the
  // same exit code as one that does not match.
  std::filesystem::remove(m_folder / "fw-2.30.dat");
  run = Flash();
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(ManifestCli, ManifestThatCannotBeUsedNamesWhy) {
  Publish("fw-2.31.dat", {});
  json entry = ReadManifest()["firmware"][0];
  // Changes one field in a copy, so the entry stays valid for the next case and the message can
  // only come from that field. The inner braces make a one-element array, hence firmware[0] in the
  // expected texts.
  const auto with = [&entry](const char* field, json value) {
    json changed = entry;
    changed[field] = std::move(value);
    return json{{"firmware", {changed}}}.dump();
  };
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"{\"firmware\": [", "is not valid JSON"},
      {R"({"firmware": []})", "The manifest has no firmware for product id c3be."},
      {with("productId", "1234"), "The manifest has no firmware for product id c3be."},
      {with("file", "../fw-2.31.dat"), "firmware[0].file: must be a path relative to the manifest"},
      {with("sha256", "00"), "firmware[0].sha256: must be 64 hex digits"},
      {json{{"firmware", {json{{"productId", "c3be"}}}}}.dump(), "firmware[0].version: is required"},
  };
  for (const auto& c : cases) {
    WriteManifest(c.text);
    // Both commands must stop on the manifest itself: the empty stdout shows that no comparison or
    // progress was printed first.
    for (const char* command : {"flash", "check"}) {
      const ChildResult run = Update({"--simulate", command, "--manifest", Manifest().string()});
      EXPECT_EQ(run.exitCode, 2) << c.text;
      EXPECT_TRUE(Contains(run.err, c.why)) << c.text;
      EXPECT_EQ(run.out, "") << c.text;
    }
  }
  // From here on the source of the image is at issue: a manifest that does not exist, an image and
  // a manifest together, and neither of them.
  const ChildResult missing = Update({"--simulate", "list", "--manifest", (m_folder / "none.json").string()});
  EXPECT_EQ(missing.exitCode, 2);
  const ChildResult both = Update({"--simulate", "flash", "a.dat", "--manifest", Manifest().string()});
  EXPECT_EQ(both.exitCode, 2);
  const ChildResult neither = Update({"--simulate", "check"});
  EXPECT_EQ(neither.exitCode, 2);
  EXPECT_TRUE(Contains(neither.err, "IMAGE or --manifest is required"));
}

TEST_F(ManifestCli, MakeImageKeepsTheManifestWhenItCannotWriteTheEntry) {
  Publish("fw-2.31.dat", {});
  const std::string before = ReadManifest().dump();
  // A sibling of the test's folder, named after it so that tests with different folders do not
  // share the file: a folder t1 gives t1-outside.dat.
  const std::filesystem::path outside = m_folder.parent_path() / (m_folder.filename().string() + "-outside.dat");
  ChildOptions options;
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "-o", outside.string(), "--manifest", Manifest().string()};
  const ChildResult made = RunChild(options);
  // Removed before the checks, since it lies outside the test's folder; removing a file that was
  // never written is no error.
  std::filesystem::remove(outside);
  EXPECT_EQ(made.exitCode, 1);
  EXPECT_TRUE(Contains(made.err, "must lie in the manifest's folder or below it"));
  EXPECT_EQ(ReadManifest().dump(), before);

  // The same version again replaces its entry: the digest follows the new file.
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "--add", (m_folder / "fw-2.31.dat").string(), "--manifest",
                  Manifest().string()};
  // The size of 1 below tells replacing from appending, which would give 2.
  EXPECT_EQ(RunChild(options).exitCode, 0);
  EXPECT_EQ(ReadManifest()["firmware"].size(), 1U);
}

}  // namespace
}  // namespace ombrix::testing
