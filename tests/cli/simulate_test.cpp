// ombrix-update end to end against the built-in simulated controller: the texts the core
// gives, the exit codes scripts rely on, the JSON, the prompt and the progress display.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;

constexpr char kConfirmation[] = "Ombrix Update v2.31\nFirmware Version:  2.31 and current is 2.30 \n";
// With no controller the command line says how to put one in boot mode, where the dialog
// shows its box ("Firmware update failure, please handle work in BOOT mode").
constexpr char kBootModeAdvice[] = "Next: Put the controller in boot mode (its maker tells how)";

TEST_F(CliTest, HelpAndVersionSucceedAndDocumentTheExitCodes) {
  const ChildResult help = Update({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* text : {"list", "info", "check", "flash", "--simulate", "Exit codes:", "0  success",
                           "1  update failed", "2  usage error", "3  no controller", "4  cancelled"})
    EXPECT_TRUE(Contains(help.out, text));
  const ChildResult flashHelp = Update({"flash", "--help"});
  EXPECT_EQ(flashHelp.exitCode, 0);
  EXPECT_TRUE(Contains(flashHelp.out, "--wait"));
  EXPECT_TRUE(Contains(flashHelp.out, "--yes"));

  const ChildResult version = Update({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The version and the commit it was built from ("unknown" when built from a copy without git).
  EXPECT_TRUE(std::regex_match(version.out,
                               std::regex(R"(ombrix-update \d+(\.\d+)+ \(revision ([0-9a-f]{7,}(-dirty)?|unknown)\)\n)")))
      << version.out;
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                           // no command
      {"erase"},                                    // no such command
      {"info"},                                     // IMAGE missing
      {"flash", "a.dat", "--wait", "-1"},           // negative bound
      {"flash", "a.dat", "--wait", "soon"},         // not a number
      {"--simulate", "--sim-scenario", "x", "list"}, // unknown scenario
      {"--sim-scenario", "absent", "list"},          // a scenario needs the simulation
      {"--simulate", "--sim-count", "0", "list"},    // 1 to 16 controllers
      {"--simulate", "--sim-count", "33", "list"},
      {"--sim-count", "2", "list"},                  // a count needs the simulation
  };
  for (const auto& args : cases) {
    const ChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(args) << "\n" << run.err;
    EXPECT_FALSE(run.err.empty());
  }
}

TEST_F(CliTest, ListShowsTheSimulatedControllerAsTheDetectionSeesIt) {
  const ChildResult text = Update({"--simulate", "list"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "usb e7a3:c3a7  reports c3be  version 2.30"));

  // Only the boot loader's interface of the simulated bus: not its interface 0, not the boot
  // ids without an interface number, not another vendor's interface 2 with the same product id.
  const ChildResult listed = Update({"list", "--json", "--simulate"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const json controllers = json::parse(listed.out);
  ASSERT_EQ(controllers.size(), 1U) << listed.out;
  const json& controller = controllers[0];
  EXPECT_EQ(controller["path"], "sim-1/if2");
  EXPECT_EQ(controller["vendorId"], "e7a3");
  EXPECT_EQ(controller["productId"], "c3a7");
  EXPECT_EQ(controller["reportedProductId"], "c3be");
  EXPECT_EQ(controller["supported"], true);
  EXPECT_EQ(controller["version"], "2.30");
  EXPECT_EQ(controller["beta"], 0);
  EXPECT_EQ(controller["flashTarget"], true);

  const ChildResult none = Update({"--simulate", "--sim-scenario", "absent", "list", "--json"});
  EXPECT_EQ(none.exitCode, 3);
  EXPECT_EQ(json::parse(none.out), json::array());
}

TEST_F(CliTest, SeveralSimulatedControllersEachRewriteOtherBlocks) {
  const ChildResult listed = Update({"--simulate", "--sim-count", "3", "list", "--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const json controllers = json::parse(listed.out);
  ASSERT_EQ(controllers.size(), 3U) << listed.out;
  EXPECT_EQ(controllers[0]["flashTarget"], true);  // flash without a choice takes the first
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(controllers[i]["flashTarget"], false);
    EXPECT_EQ(controllers[i]["version"], "2.30");
    EXPECT_NE(controllers[i]["path"], controllers[0]["path"]);
  }
  const ChildResult absent = Update({"--simulate", "--sim-count", "3", "--sim-scenario", "absent", "list"});
  EXPECT_EQ(absent.exitCode, 3);

  // The first differs from the sample firmware in blocks 2, 7, 12; the others elsewhere.
  const std::filesystem::path image = MakeImage("sample.dat");
  const ChildResult check = Update({"--simulate", "--sim-count", "3", "check", "--json", image.string()});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  const json compared = json::parse(check.out);
  std::vector<int> blocks;
  for (const json& block : compared["differing"]) blocks.push_back(block["block"].get<int>());
  EXPECT_EQ(blocks, (std::vector<int>{2, 7, 12}));
}

TEST_F(CliTest, InfoTellsTheHeaderAndWhetherTheFileIsComplete) {
  const std::filesystem::path beta =
      MakeImage("beta.dat", {"--image-version", "12.5", "--beta", "3", "--size", "5000", "--product-id", "1c3be"});
  const ChildResult text = Update({"info", beta.string()});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  for (const char* line : {"version     12.50\n", "beta        3\n", "image size  5000 bytes (2 blocks",
                           "product id  1c3be\n", "complete    yes\n"})
    EXPECT_TRUE(Contains(text.out, line));

  const ChildResult complete = Update({"info", "--json", beta.string()});
  ASSERT_EQ(complete.exitCode, 0);
  const json info = json::parse(complete.out);
  EXPECT_EQ(info["version"], "12.50");
  EXPECT_EQ(info["versionValue"], 3u << 16 | 1250u);
  EXPECT_EQ(info["imageSize"], 5000);
  EXPECT_EQ(info["productId"], "1c3be");
  EXPECT_EQ(info["fileSize"], 5028);
  EXPECT_EQ(info["complete"], true);

  // One byte short of 28 + imageSize: the update would refuse it.
  std::filesystem::resize_file(beta, 5027);
  const ChildResult shortFile = Update({"info", "--json", beta.string()});
  EXPECT_EQ(shortFile.exitCode, 2);
  EXPECT_EQ(json::parse(shortFile.out)["complete"], false);
  EXPECT_TRUE(Contains(Update({"info", beta.string()}).out, "complete    no: 5028 bytes needed"));

  std::filesystem::resize_file(beta, 27);  // not even a header
  EXPECT_EQ(Update({"info", beta.string()}).exitCode, 2);
  const ChildResult missing = Update({"info", (m_folder / "none.dat").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(Contains(missing.err, "No such file or directory"));
}

TEST_F(CliTest, CheckListsTheBlocksThatDifferAndWritesNothing) {
  // The simulated controller's flash differs from the sample firmware in blocks 2, 7, 12, ...
  const std::filesystem::path image = MakeImage("sample.dat");
  const ChildResult text = Update({"--simulate", "check", image.string()});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "controller 2.30, image 2.31\n"));
  EXPECT_TRUE(Contains(text.out, "block    7  at 0x007000  4096 bytes  differs\n"));
  EXPECT_TRUE(Contains(text.out, "3 of 16 blocks differ (12288 bytes to rewrite)"));

  // A last block shorter than 4096 is compared over its own length.
  const std::filesystem::path partial = MakeImage("partial.dat", {"--size", "10000"});
  const ChildResult listed = Update({"--simulate", "check", "--json", partial.string()});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const json check = json::parse(listed.out);
  EXPECT_EQ(check["blocks"], 3);
  EXPECT_EQ(check["differing"], json::parse(R"([{"block": 2, "address": 8192, "length": 1808}])"));
  EXPECT_EQ(check["bytesToRewrite"], 1808);

  const std::filesystem::path other = MakeImage("other.dat", {"--product-id", "1234"});
  const ChildResult refused = Update({"--simulate", "check", other.string()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Contains(refused.out, "The firmware is not supported \nfilePid:1234 \nfind pid:c3be \n"));
  EXPECT_EQ(Update({"--simulate", "--sim-scenario", "absent", "check", image.string()}).exitCode, 3);
}

TEST_F(CliTest, FlashUpdatesTheSimulatedController) {
  const std::filesystem::path image = MakeImage("sample.dat");
  const ChildResult run = Update({"--simulate", "flash", "--yes", image.string()});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, kConfirmation));
  // Not a terminal: plain lines, one per percent of the programming pass up to the whole
  // image, then one as each later step begins; the final line, then the result.
  EXPECT_TRUE(Contains(run.out, "\nprogress 6% phase=comparing block=1/16 speed=- left=-\n"));
  EXPECT_TRUE(Contains(run.out, "\nprogress 100% phase=comparing block=16/16 speed="));
  EXPECT_TRUE(Contains(run.out, "\nprogress 100% phase=verifying block=1/16 "));
  EXPECT_TRUE(Contains(run.out, "\nprogress 100% phase=waiting block=- attempt=1 "));
  std::vector<int> percents;  // of the programming pass's lines
  int verifyingLines = 0;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("progress ")) continue;
    const bool programming =
        line.find("phase=comparing") != std::string::npos || line.find("phase=writing") != std::string::npos;
    if (programming) percents.push_back(std::stoi(line.substr(9)));
    if (line.find("phase=verifying") != std::string::npos) ++verifyingLines;
  }
  EXPECT_EQ(percents.size(), 16U) << run.out;
  EXPECT_EQ(verifyingLines, 1) << run.out;
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()) &&
              std::adjacent_find(percents.begin(), percents.end()) == percents.end())
      << ::testing::PrintToString(percents);
  // The result, then the version now on the controller, from the version it answered.
  const std::string ending = " update success \nupdated to 2.31\n";
  ASSERT_GE(run.out.size(), ending.size());
  EXPECT_EQ(run.out.substr(run.out.size() - ending.size()), ending);
  EXPECT_TRUE(Contains(run.out, "\nrewrote 3 of 16 blocks, 12288 bytes, in "));
  EXPECT_TRUE(run.err.empty()) << run.err;

  // --quiet: the result alone.
  const ChildResult quiet = Update({"--simulate", "flash", "--yes", "--quiet", image.string()});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, " update success \n");
}

struct FlashCase {
  const char* name;
  std::vector<std::string> args;  // after "--simulate"; IMAGE is the sample image
  int exitCode;
  const char* out;                // expected in stdout
  const char* err;                // expected in stderr ("" for nothing in particular)
};

TEST_F(CliTest, FlashEndsWithTheCoresTextAndItsExitCode) {
  const std::string image = MakeImage("sample.dat").string();
  const std::string other = MakeImage("other.dat", {"--product-id", "1234"}).string();
  const std::string truncated = MakeImage("short.dat").string();
  std::filesystem::resize_file(truncated, 1000);
  const std::string missing = (m_folder / "missing.dat").string();

  const std::vector<FlashCase> cases = {
      {"other product", {"flash", "--yes", other}, 2,
       "The firmware is not supported \nfilePid:1234 \nfind pid:c3be \n", ""},
      {"file too short", {"flash", "--yes", truncated}, 2, "The Firmware not recognized!\n", ""},
      {"no such file", {"flash", "--yes", missing}, 2, "", "No such file or directory"},
      {"no controller", {"--sim-scenario", "absent", "flash", "--yes", image}, 3, "", kBootModeAdvice},
      {"plugged in too late", {"--sim-scenario", "late", "flash", "--yes", image}, 3, "", kBootModeAdvice},
      {"no terminal to ask on", {"flash", image}, 4, kConfirmation, "Run with --yes"},
      {"the cancel line with -v", {"flash", "-v", image}, 4, kConfirmation, "MessageBox == IDCANCEL\n"},
      {"comes back with its old version", {"--sim-scenario", "old-version", "flash", "-y", image}, 1,
       " update error :e6 -- e7 \n", ""},
      {"waits for the controller", {"--sim-scenario", "late", "flash", "--yes", "--wait", "10", image}, 0,
       " update success \n", ""},
  };
  for (const FlashCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--simulate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, c.out));
    EXPECT_TRUE(Contains(run.err, c.err));
    // Nothing is asked or started after a refusal.
    if (c.exitCode == 2 || c.exitCode == 3) {
      EXPECT_EQ(run.out.find("progress"), std::string::npos);
    }
  }
}

TEST_F(CliTest, TheLocaleChoosesTheTextSet) {
  const std::string image = MakeImage("sample.dat").string();
  constexpr char kChinese[] = "Ombrix Update v2.31\n固件版本:  2.31 当前版本为 2.30 \n";
  const std::vector<std::pair<std::map<std::string, std::string>, const char*>> cases = {
      {{{"LANG", "zh_CN.UTF-8"}}, kChinese},
      {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, kChinese},
      {{{"LC_ALL", "C"}, {"LANG", "zh_CN.UTF-8"}}, kConfirmation},   // LC_ALL decides first
      {{{"LC_ALL", ""}, {"LANG", "zh_CN"}}, kChinese},               // empty counts as unset
      {{{"LANG", "zh_TW.UTF-8"}}, kConfirmation},                    // only Chinese (PRC)
      {{}, kConfirmation},
  };
  for (const auto& [env, expected] : cases) {
    const ChildResult run = Update({"--simulate", "flash", image}, env);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(Contains(run.out, expected)) << ::testing::PrintToString(env);
  }
  const ChildResult absent = Update({"--simulate", "--sim-scenario", "absent", "flash", image}, {{"LANG", "zh_CN.UTF-8"}});
  EXPECT_TRUE(Contains(absent.err, "下一步：请让手柄进入 BOOT 模式"));
}

// Scripts read the exit code, never the text: every way a command ends gives the same code
// whichever language its texts are in.
TEST_F(CliTest, ExitCodesDoNotDependOnTheLanguage) {
  const std::string image = MakeImage("sample.dat").string();
  const std::string other = MakeImage("other.dat", {"--product-id", "1234"}).string();
  const std::string truncated = MakeImage("short.dat").string();
  std::filesystem::resize_file(truncated, 1000);
  const std::string missing = (m_folder / "missing.dat").string();
  const std::vector<std::string> absent = {"--simulate", "--sim-scenario", "absent"};
  const auto with = [](std::vector<std::string> front, const std::vector<std::string>& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
  };

  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"--simulate", "flash", "--yes", image}, 0},
      {{"--simulate", "--sim-scenario", "old-version", "flash", "--yes", image}, 1},
      {{"--simulate", "flash", "--yes", other}, 2},
      {{"--simulate", "flash", "--yes", truncated}, 2},
      {{"--simulate", "flash", "--yes", missing}, 2},
      {with(absent, {"flash", "--yes", image}), 3},
      {{"--simulate", "flash", image}, 4},
      {{"--simulate", "check", image}, 0},
      {{"--simulate", "check", other}, 2},
      {{"--simulate", "check", truncated}, 2},
      {{"--simulate", "check", missing}, 2},
      {with(absent, {"check", image}), 3},
      {{"--simulate", "list"}, 0},
      {with(absent, {"list"}), 3},
      {{"info", image}, 0},
      {{"info", truncated}, 2},
  };
  for (const auto& [args, code] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ChildResult english = Update(args, {{"LC_ALL", "C"}});
    const ChildResult chinese = Update(args, {{"LC_ALL", "zh_CN.UTF-8"}});
    EXPECT_EQ(english.exitCode, code) << english.out << english.err;
    EXPECT_EQ(chinese.exitCode, english.exitCode) << chinese.out << chinese.err;
  }
}

// On a terminal: the y/N prompt, and the bar redrawn in place.
TEST_F(CliTest, OnATerminalItAsksAndDrawsABar) {
  const std::string image = MakeImage("sample.dat").string();
  ChildOptions options;
  options.args = {OMBRIX_UPDATE_BIN, "--simulate", "flash", image};
  options.terminal = true;

  options.input = "n\n";
  const ChildResult declined = RunChild(options);
  EXPECT_EQ(declined.exitCode, 4) << declined.out << declined.err;
  EXPECT_TRUE(Contains(declined.out, std::string(kConfirmation) + "Update the controller now? [y/N] "));

  options.input = "\n";  // the default is no
  EXPECT_EQ(RunChild(options).exitCode, 4);

  options.input = " Yes\n";
  const ChildResult accepted = RunChild(options);
  EXPECT_EQ(accepted.exitCode, 0) << accepted.out << accepted.err;
  EXPECT_TRUE(Contains(accepted.out, "\r[##"));
  EXPECT_TRUE(Contains(accepted.out, "\r[##############################] 100%  comparing block 16/16  "));
  EXPECT_TRUE(Contains(accepted.out, "  writing block 3/16"));
  EXPECT_TRUE(Contains(accepted.out, " KiB/s  0:0"));  // the speed, then the time left
  // After the programming pass the step alone, no bar that looks finished; the warning while
  // the flash changes and the controller restarts.
  EXPECT_TRUE(Contains(accepted.out, "\r100%  verifying block 1/16"));
  EXPECT_TRUE(Contains(accepted.out, "\r100%  restarting  do not unplug"));
  EXPECT_TRUE(Contains(accepted.out, "\r100%  waiting for the controller 1 of 20"));
  EXPECT_TRUE(Contains(accepted.out, "  writing block 3/16  do not unplug"));
  EXPECT_EQ(accepted.out.find("] 100%  verifying"), std::string::npos);
  // The bar's line ended before the final line and the result.
  EXPECT_TRUE(Contains(accepted.out, "\nrewrote 3 of 16 blocks, 12288 bytes, in "));
  EXPECT_TRUE(Contains(accepted.out, "\n update success \n"));
  EXPECT_EQ(accepted.out.find("progress "), std::string::npos);
}

// The line of `output` on which `text` stands: from the line feed or carriage return before
// it up to `text` itself; empty when `text` is missing.
std::string LineUpTo(const std::string& output, const std::string& text) {
  const std::size_t at = output.find(text);
  if (at == std::string::npos) return "";
  const std::size_t start = output.find_last_of("\r\n", at);
  return output.substr(start == std::string::npos ? 0 : start + 1, at + text.size() - (start + 1));
}

// A controller that leaves a comparison unanswered holds the exchange for its 3 s read: the
// progress line says that it is not answering and which attempt follows, on a terminal (the
// bar, redrawn without the note once it answers) and without one (a line of its own). Here it
// is the programming pass's comparison of the third block that waits, two blocks in.
TEST_F(CliTest, ProgressLineSaysWhileTheControllerIsNotAnswering) {
  const std::string image = MakeImage("sample.dat").string();
  constexpr char kNote[] = "controller not answering, attempt 2 of 3";
  ChildOptions options;
  options.args = {OMBRIX_UPDATE_BIN, "--simulate", "--sim-scenario", "no-answer", "flash", "--yes", image};
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "no terminal");
    options.terminal = terminal;
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, " update success \n"));
    // Blocks 0 and 1 are compared; block 2's comparison (the third block) is left unanswered.
    if (terminal) {
      const std::string line = LineUpTo(run.out, kNote);
      EXPECT_EQ(line, "[###" + std::string(27, '-') + "]  12%  " + kNote) << run.out;
      EXPECT_EQ(run.out.find(kNote), run.out.rfind(kNote));  // one try brought nothing
    } else {
      // Shown only while the request is sent again: its answer gives the step back at once.
      EXPECT_TRUE(Contains(run.out, "\nprogress 12% phase=not-answering block=3/16 attempt=1 tries=3 speed=- left=-\n"
                                    "progress 12% phase=comparing block=3/16 speed=- left=-\n"));
      EXPECT_EQ(run.out.find("phase=not-answering"), run.out.rfind("phase=not-answering"));
    }
    EXPECT_EQ(run.out.find("after 3 attempts"), std::string::npos);
    if (terminal) {
      EXPECT_TRUE(Contains(run.out.substr(run.out.find(kNote)), "\r[#####"));
      EXPECT_TRUE(run.out.substr(run.out.find(kNote) + sizeof kNote - 1).starts_with("\r[###" + std::string(27, '-') + "]  12%  comparing block 3/16"))
          << run.out;
    }
  }
}

// A stray Ctrl-C or a closed terminal must not break off an update half way; a second Ctrl-C
// still stops the program.
TEST_F(CliTest, OneInterruptDuringTheUpdateOnlyWarns) {
  const std::string image = MakeImage("sample.dat").string();
  for (const int signals : {1, 2}) {
    ChildOptions options;
    options.args = {OMBRIX_UPDATE_BIN, "--simulate", "flash", "--yes", image};
    ChildProcess child(options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (child.OutSoFar().find("progress") == std::string::npos && !child.Ended() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    child.Signal(SIGHUP);
    for (int i = 0; i < signals; ++i) {
      child.Signal(SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const ChildResult run = child.Wait(std::chrono::seconds(60));
    EXPECT_TRUE(Contains(run.err, "Press Ctrl-C again to stop anyway."));
    if (signals == 1) {
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_TRUE(Contains(run.out, " update success \n"));
    } else {
      EXPECT_EQ(run.exitCode, 1) << "the documented code of an update that did not succeed";
      EXPECT_TRUE(Contains(run.err, "Stopped with the update unfinished (exit code 1)")) << run.err;
      // What state it is left in, and the recovery.
      EXPECT_TRUE(Contains(run.err, "stays in boot mode, safe to update again")) << run.err;
      EXPECT_TRUE(Contains(run.err, "run the same update again, which rewrites only the blocks that differ")) << run.err;
      EXPECT_EQ(run.out.find(" update success"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ombrix::testing
