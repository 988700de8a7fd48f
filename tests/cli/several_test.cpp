// ombrix-update with several simulated controllers: choosing one with --device, updating all
// of them at once with --all, the summary and its JSON, and the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;

// Each simulated controller differs from the sample firmware in blocks of its own (three of the
// sixteen blocks of a sample image for the first few).
const std::map<std::string, std::vector<int>> kDifferingBlocks = {
    {"sim-1", {2, 7, 12}}, {"sim-2", {3, 8, 13}}, {"sim-3", {4, 9, 14}}};

class SeveralTest : public CliTest {
 protected:
  // flash with --json: the summary array; fails the test when it does not parse.
  json FlashJson(std::vector<std::string> args, int expectedExit) {
    args.insert(args.begin(), "--simulate");
    args.push_back("--json");
    const ChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, expectedExit) << run.out << run.err;
    const json summary = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(summary.is_array()) << run.out;
    return summary.is_array() ? summary : json::array();
  }
  std::string m_image = MakeImage("sample.dat").string();
};

TEST_F(SeveralTest, ListGivesEachControllersLocationFirst) {
  const ChildResult text = Update({"--simulate", "--sim-count", "3", "list"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out.rfind("* sim-1  sim-1/if2  usb e7a3:c3a7  reports c3be  version 2.30\n", 0), 0U) << text.out;
  EXPECT_TRUE(Contains(text.out, "\n  sim-3  sim-3/if2  usb "));
  const json listed = json::parse(Update({"--simulate", "--sim-count", "3", "list", "--json"}).out);
  ASSERT_EQ(listed.size(), 3U);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(listed[i]["location"], "sim-" + std::to_string(i + 1));
}

TEST_F(SeveralTest, DeviceTakesTheControllerAskedForOrNamesWhatIsAttached) {
  const json summary = FlashJson({"--sim-count", "3", "flash", "--yes", "--device", "sim-2", m_image}, 0);
  ASSERT_EQ(summary.size(), 1U);
  EXPECT_EQ(summary[0]["location"], "sim-2");
  EXPECT_EQ(summary[0]["blocksRewritten"], 3);

  const ChildResult check = Update({"--simulate", "--sim-count", "3", "check", "--json", "--device", "sim-3", m_image});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  const json compared = json::parse(check.out);
  std::vector<int> blocks;
  for (const json& block : compared["differing"]) blocks.push_back(block["block"].get<int>());
  EXPECT_EQ(blocks, kDifferingBlocks.at("sim-3"));

  for (const std::string command : {"flash", "check"}) {
    const ChildResult missing = Update({"--simulate", "--sim-count", "2", command, "--device", "1-4", m_image});
    EXPECT_EQ(missing.exitCode, 3) << command << missing.out << missing.err;
    EXPECT_TRUE(Contains(missing.err, "No controller in boot mode at 1-4. Attached: sim-1, sim-2."));
  }
}

// One controller with --json takes the single flash's path: its confirmation, its progress
// lines (on stderr, as stdout carries the summary), and the summary --all writes for each.
TEST_F(SeveralTest, OneControllerWithJsonIsASingleFlash) {
  const ChildResult run = Update({"--simulate", "--sim-count", "2", "flash", "--yes", "--json", m_image});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "Ombrix Update v2.31\nFirmware Version:  2.31 and current is 2.30 \n"));
  EXPECT_EQ(run.err.find("Firmware 2.31 for:"), std::string::npos) << run.err;
  EXPECT_TRUE(Contains(run.err, "\nprogress 100% phase=verifying block=1/16 "));
  EXPECT_TRUE(Contains(run.err, "\nrewrote 3 of 16 blocks, 12288 bytes, in "));
  const json summary = json::parse(run.out);
  ASSERT_EQ(summary.size(), 1U);
  EXPECT_EQ(summary[0]["location"], "sim-1");
  EXPECT_EQ(summary[0]["outcome"], "success");
  EXPECT_EQ(summary[0]["blocksRewritten"], 3);
  EXPECT_GT(summary[0]["seconds"].get<double>(), 0.0);
}

TEST_F(SeveralTest, AnotherControllerWithTheSameIdsIsNotTakenForTheOneThatRestarted) {
  // sim-2 already runs the image's version; sim-1 never comes back from its restart. Taking
  // sim-2 for it would report a success for a controller that is gone.
  const std::string current = MakeImage("current.dat", {"--image-version", "2.30"}).string();
  const json summary =
      FlashJson({"--sim-count", "2", "--sim-scenario", "never-back", "flash", "--yes", "--device", "sim-1", current}, 1);
  ASSERT_EQ(summary.size(), 1U);
  EXPECT_EQ(summary[0]["location"], "sim-1");
  EXPECT_EQ(summary[0]["succeeded"], false);
  EXPECT_EQ(summary[0]["text"], " update error  \n");
  EXPECT_EQ(summary[0]["toVersion"], nullptr);
}

TEST_F(SeveralTest, AllUpdatesEveryControllerAndSummarisesEach) {
  const ChildResult run = Update({"--simulate", "--sim-count", "3", "flash", "--all", "--yes", m_image});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Firmware 2.31 for:\n  sim-1  2.30 -> 2.31\n  sim-2  2.30 -> 2.31\n"));
  for (const char* location : {"sim-1", "sim-2", "sim-3"}) {
    // Not a terminal: the plain lines of a single flash, one per controller per percentage,
    // under its location, and its final line.
    EXPECT_TRUE(Contains(run.out, std::string(location) + "  progress 6% phase=comparing block=1/16 speed=- left=-\n"));
    EXPECT_TRUE(Contains(run.out, std::string(location) + "  progress 100% phase=comparing block=16/16 speed="));
    // Each later step has its line, however soon the next one begins within a drawing round.
    EXPECT_TRUE(Contains(run.out, std::string(location) + "  progress 100% phase=verifying block=1/16 speed="));
    EXPECT_TRUE(Contains(run.out, std::string(location) + "  progress 100% phase=restarting block=- speed="));
    EXPECT_TRUE(Contains(run.out, std::string(location) + "  rewrote 3 of 16 blocks, 12288 bytes, in "));
    EXPECT_TRUE(Contains(run.out, std::string(location) + "  success  2.30 -> 2.31  3 blocks rewritten  "));
  }
  EXPECT_TRUE(run.out.ends_with("\n3 updated, 0 failed, 0 not updated.\n")) << run.out;
  // --quiet: the summary lines alone.
  const ChildResult quiet = Update({"--simulate", "--sim-count", "2", "flash", "--all", "--yes", "--quiet", m_image});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_TRUE(quiet.out.starts_with("sim-1  success  2.30 -> 2.31  3 blocks rewritten  ")) << quiet.out;
  EXPECT_EQ(std::count(quiet.out.begin(), quiet.out.end(), '\n'), 2) << quiet.out;

  const json summary = FlashJson({"--sim-count", "2", "flash", "--all", "--yes", m_image}, 0);
  ASSERT_EQ(summary.size(), 2U);
  for (const json& controller : summary) {
    for (const char* field : {"location", "path", "outcome", "text", "fromVersion", "toVersion", "blocksRewritten",
                              "seconds"})
      EXPECT_TRUE(controller.contains(field)) << field;
    EXPECT_EQ(controller["outcome"], "success");
    EXPECT_EQ(controller["text"], " update success \n");
    EXPECT_EQ(controller["fromVersion"], "2.30");
    EXPECT_EQ(controller["toVersion"], "2.31");
    EXPECT_GT(controller["seconds"].get<double>(), 0.0);
  }
}

TEST_F(SeveralTest, OneFailingIsReportedForItselfWhileTheOthersSucceed) {
  const json summary = FlashJson({"--sim-count", "3", "--sim-scenario", "old-version", "flash", "--all", "-y", m_image}, 1);
  ASSERT_EQ(summary.size(), 3U);
  EXPECT_EQ(summary[0]["location"], "sim-1");
  EXPECT_EQ(summary[0]["succeeded"], false);
  EXPECT_EQ(summary[0]["text"], " update error :e6 -- e7 \n");
  EXPECT_EQ(summary[0]["toVersion"], "2.30");
  for (int i = 1; i < 3; ++i) EXPECT_EQ(summary[i]["outcome"], "success") << i;
  // For a person the summary ends with the tally, counted from the same reports.
  const ChildResult run =
      Update({"--simulate", "--sim-count", "3", "--sim-scenario", "old-version", "flash", "--all", "-y", m_image});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.ends_with("\n2 updated, 1 failed, 0 not updated.\n")) << run.out;
}

// sim-1 leaves the comparison of its third block unanswered once: under its location, the line
// a single flash writes for it, tries and block included, however soon the next try answers.
TEST_F(SeveralTest, AllSaysWhichControllerIsNotAnsweringAsASingleFlashDoes) {
  const ChildResult run =
      Update({"--simulate", "--sim-count", "2", "--sim-scenario", "no-answer", "flash", "--all", "--yes", m_image});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "\nsim-1  progress 12% phase=not-answering block=3/16 attempt=1 tries=3 speed=- left=-\n"))
      << run.out;
  EXPECT_EQ(run.out.find("phase=not-answering"), run.out.rfind("phase=not-answering")) << run.out;
  // Its answer ends the state at once, before the next percent.
  EXPECT_TRUE(Contains(run.out.substr(run.out.find("phase=not-answering")),
                       "\nsim-1  progress 12% phase=comparing block=3/16 speed=- left=-\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "sim-2  success  2.30 -> 2.31  3 blocks rewritten  ")) << run.out;
}

TEST_F(SeveralTest, AllAsksOnceAndRefusesAsASingleFlashDoes) {
  const std::vector<std::string> all = {"--simulate", "--sim-count", "2", "flash", "--all"};
  auto with = [&all](std::vector<std::string> more) {
    std::vector<std::string> args = all;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const ChildResult unconfirmed = Update(with({m_image}));
  EXPECT_EQ(unconfirmed.exitCode, 4);
  EXPECT_TRUE(Contains(unconfirmed.err, "Run with --yes"));

  const std::string other = MakeImage("other.dat", {"--product-id", "1234"}).string();
  const ChildResult refused = Update(with({"--yes", other}));
  EXPECT_EQ(refused.exitCode, 2) << refused.out;
  EXPECT_TRUE(Contains(refused.out, "sim-2  other-product  ? -> ?  0 blocks rewritten  0.0 s  "
                                    "The firmware is not supported filePid:1234 find pid:c3be\n"));

  EXPECT_EQ(Update({"--simulate", "--sim-scenario", "absent", "--sim-count", "2", "flash", "--all", "-y", m_image}).exitCode,
            3);
  EXPECT_EQ(Update(with({"--device", "sim-1", m_image})).exitCode, 2);  // --all or --device, not both
}

TEST_F(SeveralTest, CheckAllComparesEachUnderItsLocation) {
  const ChildResult run = Update({"--simulate", "--sim-count", "3", "check", "--all", "--json", m_image});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json checked = json::parse(run.out);
  ASSERT_EQ(checked.size(), 3U);
  for (const json& controller : checked) {
    std::vector<int> blocks;
    for (const json& block : controller["differing"]) blocks.push_back(block["block"].get<int>());
    EXPECT_EQ(blocks, kDifferingBlocks.at(controller["location"].get<std::string>()));
  }
}

// On a terminal the lines of all controllers are redrawn in place, one per controller.
TEST_F(SeveralTest, OnATerminalEachControllerHasALineRedrawnInPlace) {
  ChildOptions options;
  options.args = {OMBRIX_UPDATE_BIN, "--simulate", "--sim-count", "2", "flash", "--all", m_image};
  options.terminal = true;
  options.input = "y\n";
  const ChildResult run = RunChild(options);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Update these controllers now? [y/N] "));
  EXPECT_TRUE(Contains(run.out, "\x1b[2A"));  // back up over both lines
  // Each line a bar while its update runs, its final line once it has ended.
  EXPECT_TRUE(Contains(run.out, "\r\x1b[2Ksim-1  ["));
  EXPECT_TRUE(Contains(run.out, "\r\x1b[2Ksim-1  rewrote 3 of 16 blocks, 12288 bytes, in "));
  EXPECT_TRUE(Contains(run.out, "\r\x1b[2Ksim-2  rewrote 3 of 16 blocks, 12288 bytes, in "));
  EXPECT_EQ(run.out.find("progress "), std::string::npos);

  // With --json stdout carries the summary alone: the question goes to stderr.
  options.args.push_back("--json");
  const ChildResult withJson = RunChild(options);
  EXPECT_EQ(withJson.exitCode, 0) << withJson.out << withJson.err;
  EXPECT_TRUE(Contains(withJson.err, "Update these controllers now? [y/N] "));
  EXPECT_EQ(withJson.out.find("Update these controllers"), std::string::npos) << withJson.out;
}

// A narrow window: every line redrawn in place stays on its row (one column is left free),
// for the bar of one controller and for the lines of several; wider than the window, the
// drawing would go back up over the wrong rows.
TEST_F(SeveralTest, LinesRedrawnInPlaceAreCutToTheTerminalsWidth) {
  constexpr std::size_t kColumns = 30;
  // The pieces of `out` that were drawn in place: from a carriage return (and the clearing of
  // the row, when several are drawn) up to the next carriage return or line feed.
  const auto drawn = [](const std::string& out, const std::string& start) {
    std::vector<std::string> pieces;
    for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1)) {
      const std::size_t from = at + start.size();
      pieces.push_back(out.substr(from, out.find_first_of("\r\n", from) - from));
    }
    return pieces;
  };
  ChildOptions options;
  options.terminal = true;
  options.columns = kColumns;
  const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
      {{OMBRIX_UPDATE_BIN, "--simulate", "flash", "--yes", m_image}, "\r"},
      {{OMBRIX_UPDATE_BIN, "--simulate", "--sim-count", "2", "flash", "--all", "--yes", m_image}, "\r\x1b[2K"},
  };
  for (const auto& [args, start] : runs) {
    SCOPED_TRACE(::testing::PrintToString(args));
    options.args = args;
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> pieces = drawn(run.out, start);
    EXPECT_GT(pieces.size(), 2U) << run.out;
    bool barSeen = false;
    for (const std::string& piece : pieces) {
      EXPECT_LT(piece.size(), kColumns) << piece;
      // So narrow, the bar has given way to the percent and the step.
      barSeen = barSeen || std::regex_search(piece, std::regex("\\d+%  (comparing|writing)"));
    }
    EXPECT_TRUE(barSeen) << run.out;
  }
}

}  // namespace
}  // namespace ombrix::testing
