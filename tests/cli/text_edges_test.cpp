// Names and notes that are not UTF-8 (a Linux file name is any bytes): both programs show them,
// and write them into JSON, with the bad bytes replaced, and never abort over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;

// As a plain char array this can be appended to a std::string, but it cannot be added to a
// literal: one side has to become a std::string first, as the second test does.
constexpr char kReplaced[] = "\xEF\xBF\xBD";  // U+FFFD

TEST_F(CliTest, NamesThatAreNotUtf8AreShownWithTheBadBytesReplaced) {
  // A hex escape swallows every hex digit that follows it. The dot ends this one, so exactly one
  // bad byte stands in the name.
  const std::string image = MakeImage("bad\xFF.dat").string();
  const std::string shown = m_folder.string() + "/bad" + kReplaced + ".dat";
  // Neither this image nor the manifest below is created here, so those runs end with exit code 2
  // and the name has to appear in the error text instead of the output.
  const std::string missing = (m_folder / "gone\xFE.dat").string();
  const std::string missingShown = m_folder.string() + "/gone" + kReplaced + ".dat";
  const std::string manifest = (m_folder / "m\xFF.json").string();
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string out, err;
  } cases[] = {
      {{"info", "--json", image}, 0, "\"path\": \"" + shown + "\"", ""},
      {{"info", image}, 0, "file        " + shown + " (", ""},
      {{"info", missing}, 2, "", "cannot open " + missingShown + ": No such file or directory"},
      {{"--simulate", "check", "--json", image}, 0, "\"differing\"", ""},
      {{"--simulate", "flash", "--yes", "--json", image}, 0, "\"outcome\": \"success\"", ""},
      {{"--simulate", "check", "--manifest", manifest}, 2, "", m_folder.string() + "/m" + kReplaced + ".json"},
  };
  for (const auto& c : cases) {
    const ChildResult run = Update(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, c.out));
    EXPECT_TRUE(Contains(run.err, c.err));
    // The parser behind accept checks UTF-8 as well as syntax, so a raw 0xFF left in a path would
    // make it return false. Runs without --json print plain text and are not parsed.
    if (std::find(c.args.begin(), c.args.end(), "--json") != c.args.end()) {
      EXPECT_TRUE(json::accept(run.out)) << run.out;
    }
  }
}

TEST_F(CliTest, MakeImageWritesNotesThatAreNotUtf8WithTheBadBytesReplaced) {
  const std::filesystem::path manifest = m_folder / "manifest.json";
  ChildOptions options;
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "-o", (m_folder / "fw\xFF.dat").string(), "--manifest", manifest.string(),
                  "--notes", "Faster \xFF\xE5\x9B."};
  const ChildResult made = RunChild(options);
  // The image's own name has a byte the manifest's file rule refuses: the entry is not written.
  EXPECT_EQ(made.exitCode, 1) << made.err;
  // The image's version line is expected even though the run ends with 1: only the manifest entry
  // is refused.
  EXPECT_TRUE(Contains(made.out, "fw" + std::string(kReplaced) + ".dat: version 2.31"));
  EXPECT_TRUE(Contains(made.err, "fw" + std::string(kReplaced) + ".dat: must lie in the manifest's folder"));

  // The same notes under a valid file name, so that the run gets past the file rule and the notes
  // reach the manifest.
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "-o", (m_folder / "fw.dat").string(), "--manifest", manifest.string(),
                  "--notes", "Faster \xFF\xE5\x9B."};
  const ChildResult notes = RunChild(options);
  EXPECT_EQ(notes.exitCode, 0) << notes.err;
  const json written = json::parse(std::ifstream(manifest));
  // Three bad bytes give two replacements: 0xFF can never start a character and counts alone,
  // while E5 9B is one three-byte character cut short by the dot. The dot itself is kept.
  EXPECT_EQ(written["firmware"][0]["notes"], std::string("Faster ") + kReplaced + kReplaced + ".");
}

}  // namespace
}  // namespace ombrix::testing
