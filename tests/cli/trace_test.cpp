// --trace and --replay end to end: each scenario of the simulated controller recorded, then
// replayed from its trace alone to the same exit code and the same output; another image, a
// cut or a malformed trace stopped with where and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <csignal>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;

// Index 0 is the header and index n is event n, which the tests below rely on to look up events. A
// line that is not whole JSON makes json::parse throw, which fails the test; a file that cannot be
// opened gives an empty vector.
std::vector<json> Lines(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::vector<json> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(json::parse(line));
  return lines;
}

// The output without the lines that show how long things took in real time.
std::string Steady(const std::string& output) {
  // Only the matched words go, not their whole line: "in 0.8 s" is cut out and the rest of that
  // line is still compared.
  return std::regex_replace(output, std::regex(R"(speed=[^ ]+ left=[^ \n]+|in [0-9.]+ s)"), "");
}

// The lines of `output`, sorted when `sorted`.
std::vector<std::string> SortedLines(const std::string& output, bool sorted) {
  // Sorting keeps duplicates, so a line printed twice in one run and once in the other still
  // differs. getline drops the line ends, so a missing last line feed goes unnoticed.
  std::vector<std::string> lines;
  std::istringstream stream(output);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  if (sorted) std::sort(lines.begin(), lines.end());
  return lines;
}

// One row of the table below: what to simulate, which command to run over it, and how both the
// recording and its replay must end.
struct Scenario {
  // Passed to --sim-scenario, and the first part of the test's name.
  const char* name;
  // The element "IMAGE" is replaced by the path of the image made for the test. It must not be
  // empty: the test reads its last element and the test's name is built from its first.
  std::vector<std::string> command;
  // Expected three times: from the recording, in the trace's outcome event, and from the replay.
  int exitCode;
  // The `outcome` of each update's report on the last line: `report` for one, `reports` for
  // several, neither for none.
  std::vector<std::string> reported{};
  // Passed to --sim-count. Above 1, the two outputs are compared as sorted lines.
  int controllers = 1;
};

class TraceScenarioTest : public CliTest, public ::testing::WithParamInterface<Scenario> {};

// Records the command over the simulator, checks the shape of the trace, then runs the same
// command words from the trace and compares exit code, stdout and stderr.
TEST_P(TraceScenarioTest, ReplaysToTheRecordedOutcome) {
  const Scenario& scenario = GetParam();
  const std::filesystem::path image = MakeImage("pad.dat");
  const std::string trace = (m_folder / "run.jsonl").string();
  std::vector<std::string> command = scenario.command;
  // Works on a copy, as the parameter is const; only an element that is exactly "IMAGE" is
  // replaced.
  for (std::string& part : command)
    if (part == "IMAGE") part = image.string();

  // Keeping nothing, as the replay keeps nothing: the outputs are then the same.
  std::vector<std::string> recording = {"--simulate", "--sim-scenario", scenario.name, "--sim-count",
                                        std::to_string(scenario.controllers), "--no-keep-trace", "--trace", trace};
  // The options for the simulator and the trace stand before the command word, and the command's
  // own words follow unchanged.
  recording.insert(recording.end(), command.begin(), command.end());
  const ChildResult recorded = Update(recording);
  ASSERT_EQ(recorded.exitCode, scenario.exitCode) << recorded.err;

  // The least a finished run leaves is two lines: the header and the outcome event.
  const std::vector<json> lines = Lines(trace);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["format"], "ombrix-trace");
  EXPECT_EQ(lines[0]["command"].back(), command.back());
  EXPECT_EQ(lines.back()["event"], "outcome");
  EXPECT_EQ(lines.back()["exitCode"], scenario.exitCode);
  // The same report the JSON of the run gives, under the same keys.
  std::vector<std::string> reported;
  if (lines.back().contains("report")) reported.push_back(lines.back()["report"]["outcome"]);
  // The empty array as default makes a run without reports, such as list or check, yield nothing
  // here, which matches the empty `reported` of its row.
  for (const json& report : lines.back().value("reports", json::array())) reported.push_back(report["outcome"]);
  EXPECT_EQ(reported, scenario.reported);
  // These rows include failed updates such as "block-failed" and "not-back", so the keys must be
  // there whatever the outcome; contains accepts a null value.
  if (scenario.reported.size() == 1) {
    const json& report = lines.back()["report"];
    EXPECT_EQ(report["blocks"], 16);
    EXPECT_EQ(report["imageVersion"], "2.31");
    for (const char* key : {"succeeded", "fromVersion", "toVersion", "blocksRewritten", "bytesRewritten", "seconds",
                            "location", "phase", "address", "notices"})
      EXPECT_TRUE(report.contains(key)) << key;
  }
  // Numbers start at 1 on the line after the header and have no gaps, so an event's number is also
  // its index in `lines`.
  for (std::size_t n = 1; n < lines.size(); ++n) EXPECT_EQ(lines[n]["n"], n);

  // No --simulate here: whatever the controller answered has to come from the trace.
  std::vector<std::string> replaying = {"--replay", trace};
  replaying.insert(replaying.end(), command.begin(), command.end());
  const ChildResult replayed = Update(replaying);
  // A recorded failure must be replayed as that failure, with its own code 1 or 3; a replay that
  // departs from its trace ends with 6 instead.
  EXPECT_EQ(replayed.exitCode, scenario.exitCode) << replayed.err;
  // Several controllers are updated at once: their lines interleave as their threads ran.
  EXPECT_EQ(SortedLines(Steady(replayed.out), scenario.controllers > 1),
            SortedLines(Steady(recorded.out), scenario.controllers > 1));
  // Compared as it is, neither sorted nor stripped of times.
  EXPECT_EQ(replayed.err, recorded.err);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TraceScenarioTest,
    ::testing::Values(Scenario{"ready", {"flash", "--yes", "IMAGE"}, 0, {"success"}},
                      Scenario{"ready", {"check", "IMAGE"}, 0},
                      Scenario{"ready", {"list", "--json"}, 0},
                      Scenario{"ready", {"flash", "--all", "--yes", "IMAGE"}, 0, {"success", "success"}, 2},
                      Scenario{"absent", {"flash", "--yes", "IMAGE"}, 3},
                      Scenario{"no-answer", {"flash", "--yes", "IMAGE"}, 0, {"success"}},
                      Scenario{"stray-report", {"flash", "--yes", "IMAGE"}, 0, {"success"}},
                      Scenario{"refused-piece", {"flash", "--yes", "IMAGE"}, 1, {"block-failed"}},
                      Scenario{"old-version", {"flash", "--yes", "IMAGE"}, 1, {"version-mismatch"}},
                      Scenario{"never-back", {"flash", "--yes", "IMAGE"}, 1, {"not-back"}},
                      Scenario{"late", {"flash", "--yes", "--wait", "5", "IMAGE"}, 0, {"success"}}),
    [](const auto& param) {
      // GoogleTest wants unique names of letters, digits and underscores: "no-answer" with flash
      // becomes "no_answer_flash".
      std::string name = std::string(param.param.name) + "_" + param.param.command[0];
      // Without the suffix the two "ready" rows that run flash would both be named "ready_flash".
      if (param.param.command.size() > 1 && param.param.command[1] == "--all") name += "_all";
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// The replay compares what this run sends with what was recorded, so it goes along with the other
// image until a request carries different bytes.
TEST_F(CliTest, AReplayWithAnotherImageStopsAtTheFirstRequestThatDiffers) {
  const std::filesystem::path image = MakeImage("pad.dat");
  const std::filesystem::path other = MakeImage("other.dat", {"--image-version", "2.32"});
  const std::string trace = (m_folder / "run.jsonl").string();
  ASSERT_EQ(Update({"--simulate", "--trace", trace, "flash", "--yes", image.string()}).exitCode, 0);

  const ChildResult replayed = Update({"--replay", trace, "flash", "--yes", other.string()});
  EXPECT_EQ(replayed.exitCode, 6);
  std::smatch event;
  ASSERT_TRUE(std::regex_search(replayed.err, event, std::regex(R"(left the trace at event (\d+):)"))) << replayed.err;
  const std::vector<json> lines = Lines(trace);
  // The number in the message indexes the lines directly, as the header takes index 0; `at`
  // throws, and so fails the test, if the trace has no such event.
  const json& recorded = lines.at(std::stoul(event[1]));
  EXPECT_EQ(recorded["event"], "write");
  // The first request that differs is the end of the update, which carries the version.
  EXPECT_EQ(recorded["what"], "end 65536 version 231 beta 0");
  EXPECT_TRUE(Contains(replayed.err, "  recorded: send end 65536 version 231 beta 0 on handle"));
  EXPECT_TRUE(Contains(replayed.err, "  this run: send end 65536 version 232 beta 0 on handle"));
  // The version is stored low byte first: 231 is e7 00 in the recorded request, and 232 is e8 00
  // in this run's, shown to the right of the bar.
  EXPECT_TRUE(Contains(replayed.err, "0010  00 00 00 00 01 00 e7 00"));
  EXPECT_TRUE(Contains(replayed.err, "|  00 00 00 00 01 00 e8 00"));
}

// check sends no byte of the image: another image is not the recording's all the same.
TEST_F(CliTest, AReplayOfACheckWithAnotherImageIsNoReplayOfIt) {
  const std::filesystem::path image = MakeImage("pad.dat");
  const std::filesystem::path other = MakeImage("other.dat", {"--image-version", "2.32"});
  const std::string trace = (m_folder / "run.jsonl").string();
  ASSERT_EQ(Update({"--simulate", "--trace", trace, "check", image.string()}).exitCode, 0);
  // The same image must replay cleanly first, so that the 6 below can only come from the other
  // image.
  EXPECT_EQ(Update({"--replay", trace, "check", image.string()}).exitCode, 0);
  const ChildResult replayed = Update({"--replay", trace, "check", other.string()});
  EXPECT_EQ(replayed.exitCode, 6);
  EXPECT_TRUE(Contains(replayed.err, "is not the image the trace recorded"));
}

TEST_F(CliTest, ATraceThatIsNoneIsRefusedWithItsLine) {
  const std::filesystem::path image = MakeImage("pad.dat");
  const std::string trace = (m_folder / "run.jsonl").string();
  // Recorded only for its genuine header line, which the damaged traces below start with.
  ASSERT_EQ(Update({"--simulate", "--trace", trace, "list"}).exitCode, 0);
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bad = (m_folder / "bad.jsonl").string();
  std::ofstream(bad) << text.str().substr(0, text.str().find('\n') + 1) << "{\"n\":1,\"t\":0,\"event\":\"write\"}\n";

  const ChildResult refused = Update({"--replay", bad, "list"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_TRUE(Contains(refused.err, "bad.jsonl: line 2: \"handle\" is missing"));
  // The same reasons in Chinese: the reader's reason is a value, worded by the program.
  const std::map<std::string, std::string> chinese = {{"LC_ALL", "zh_CN.UTF-8"}};
  const std::string header = text.str().substr(0, text.str().find('\n') + 1);
  // Each row is the whole content of a trace file and the reason expected in English and in
  // Chinese. The row with "n":2 straight after the header breaks the numbering, which has to start
  // at 1.
  const struct {
    std::string text;
    const char* english;
    const char* said;
  } reasons[] = {
      {header + "{\"n\":1,\"t\":0,\"event\":\"write\"}\n", "line 2: \"handle\" is missing", "第 2 行：缺少字段“handle”"},
      {"nope\n", "line 1: the line is not JSON", "第 1 行：该行不是 JSON"},
      {"{\"format\":\"other\"}\n", "line 1: this is not a trace of this program", "第 1 行：这不是本程序的跟踪文件"},
      {header + "{\"n\":2,\"t\":0,\"event\":\"wait\",\"ms\":5}\n", "line 2: event 2 stands where event 1 belongs",
       "第 2 行：此处应为第 1 个事件，实际为第 2 个事件"},
      {"", "line 1: the trace is empty", "第 1 行：跟踪文件为空"},
  };
  for (const auto& reason : reasons) {
    // Truncated for each row, so nothing of the row before stays behind; both languages then read
    // the same file.
    std::ofstream(bad, std::ios::binary | std::ios::trunc) << reason.text;
    const ChildResult english = Update({"--replay", bad, "list"});
    const ChildResult said = Update({"--replay", bad, "list"}, chinese);
    EXPECT_EQ(said.exitCode, 2);
    EXPECT_TRUE(Contains(english.err, reason.english)) << english.err;
    EXPECT_TRUE(Contains(said.err, reason.said)) << said.err;
  }
  // A file that does not exist is told apart from an empty one, which is the last row above.
  const ChildResult unopened = Update({"--replay", (m_folder / "none.jsonl").string(), "list"}, chinese);
  EXPECT_TRUE(Contains(unopened.err, "none.jsonl：无法打开")) << unopened.err;
  const ChildResult missing = Update({"--replay", (m_folder / "none.jsonl").string(), "list"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(Contains(missing.err, "none.jsonl: it cannot be opened"));
  // The folder "no" does not exist, so the trace cannot be created, and the command ends with 2
  // instead of running without one.
  const ChildResult uncreatable = Update({"--simulate", "--trace", (m_folder / "no" / "t.jsonl").string(), "list"});
  EXPECT_EQ(uncreatable.exitCode, 2);
  EXPECT_TRUE(Contains(uncreatable.err, "cannot create the trace"));
  // `trace` itself is a good recording of this very command, so the refusal comes from giving both
  // options.
  EXPECT_EQ(Update({"--simulate", "--replay", trace, "list"}).exitCode, 2) << "a replay has no simulator";
}

TEST_F(CliTest, AReplayOfARunCutShortSaysWhereTheTraceEnded) {
  const std::filesystem::path image = MakeImage("pad.dat");
  const std::string trace = (m_folder / "run.jsonl").string();
  ASSERT_EQ(Update({"--simulate", "--trace", trace, "flash", "--yes", image.string()}).exitCode, 0);
  // As a trace of a run that was killed at its 300th event.
  std::ifstream in(trace);
  std::string cut;
  std::string line;
  for (int n = 0; n <= 300 && std::getline(in, line); ++n) cut += line + "\n";
  const std::string killed = (m_folder / "killed.jsonl").string();
  std::ofstream(killed) << cut;
  const ChildResult replayed = Update({"--replay", killed, "flash", "--yes", image.string()});
  EXPECT_EQ(replayed.exitCode, 6);
  EXPECT_TRUE(Contains(replayed.err, "killed.jsonl: the trace ends after line 301 without the run's outcome"));
  EXPECT_TRUE(Contains(replayed.err, "left the trace at event 301:"));
  EXPECT_TRUE(Contains(replayed.err, "recorded: (the trace ends here)"));

  // Cut in the middle of its next line, as a full disk leaves it: replayed up to the line before.
  std::getline(in, line);
  // Opening the file again truncates it. The half line starts right after the whole ones, so its
  // byte offset in the message is the size of `cut`.
  std::ofstream(killed) << cut << line.substr(0, line.size() / 2);
  const ChildResult halfLine = Update({"--replay", killed, "flash", "--yes", image.string()});
  EXPECT_EQ(halfLine.exitCode, 6);
  EXPECT_TRUE(Contains(halfLine.err, "killed.jsonl: the trace was cut short in line 302 (at byte " +
                                         std::to_string(cut.size()) + "): the replay follows its 301 whole lines"))
      << halfLine.err;
  // The half line is not counted as an event, so the replay stops at the same place as with the
  // clean cut.
  EXPECT_TRUE(Contains(halfLine.err, "left the trace at event 301:"));
}

// info reads no controller, but under --replay it reads the trace and is checked against it as
// every command is: a trace that is not there is an error, one of another command diverges.
TEST_F(CliTest, InfoUnderReplayReadsAndChecksTheTrace) {
  const std::filesystem::path image = MakeImage("pad.dat");
  const std::string info = (m_folder / "info.jsonl").string();
  const std::string flash = (m_folder / "flash.jsonl").string();
  // Recorded without --simulate, as info needs no controller.
  ASSERT_EQ(Update({"--trace", info, "info", image.string()}).exitCode, 0);
  ASSERT_EQ(Update({"--simulate", "--trace", flash, "flash", "--yes", image.string()}).exitCode, 0);
  EXPECT_EQ(Update({"--replay", info, "info", image.string()}).exitCode, 0);
  const ChildResult missing = Update({"--replay", (m_folder / "none.jsonl").string(), "info", image.string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(Contains(missing.err, "none.jsonl: it cannot be opened"));
  // This trace is readable but belongs to flash, so it is no error of the file (2) but a
  // divergence (6), found at the first event.
  const ChildResult other = Update({"--replay", flash, "info", image.string()});
  EXPECT_EQ(other.exitCode, 6);
  EXPECT_TRUE(Contains(other.err, "left the trace at event 1:")) << other.err;
}

TEST_F(CliTest, ATraceOfAKilledRunHoldsEveryEventUpToTheKill) {
  const std::filesystem::path image = MakeImage("pad.dat");
  const std::filesystem::path trace = m_folder / "killed.jsonl";
  // Killed while it waits for a controller that never comes back: the restart is in the file.
  ChildOptions options;
  options.args = {OMBRIX_UPDATE_BIN, "--simulate", "--sim-scenario", "never-back", "--trace", trace.string(),
                  "flash", "--yes", image.string()};
  options.env = {{"LC_ALL", "C.UTF-8"}};
  ChildProcess child(options);
  ASSERT_TRUE(child.Started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Opens the file anew at each call, as the child process is still adding to it.
  auto restartWritten = [&] {
    std::ifstream file(trace);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.find("restart") != std::string::npos;
  };
  while (!restartWritten() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Looks once more, as the loop also ends at the deadline.
  ASSERT_TRUE(restartWritten()) << "the restart never reached the trace";
  // SIGKILL cannot be caught, so the child has no chance to flush or finish anything: the file
  // holds just what was already written out.
  child.Signal(SIGKILL);
  child.Wait(std::chrono::seconds(5));

  std::ifstream file(trace);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << "a line cut in half";
  const std::vector<json> lines = Lines(trace);
  EXPECT_EQ(lines[0]["format"], "ombrix-trace");
  for (std::size_t n = 1; n < lines.size(); ++n) EXPECT_EQ(lines[n]["n"], n);
  // An outcome here would mean the run had ended before the kill, and the test would show nothing.
  EXPECT_NE(lines.back()["event"], "outcome");
  // What it holds replays up to the kill, and the replay says where the trace ended.
  const ChildResult replayed = Update({"--replay", trace.string(), "flash", "--yes", image.string()});
  EXPECT_EQ(replayed.exitCode, 6);
  // The header counts as a line, so with 41 lines the last event is 40, and the replay, which
  // nobody kills, finds no event 41.
  EXPECT_TRUE(Contains(replayed.err, "left the trace at event " + std::to_string(lines.size()) + ":"));
}

// Creating a trace empties the file it names, so the run must refuse, with 2, a trace path that is
// its own image or the trace it replays.
TEST_F(CliTest, ATraceIsNeverMadeOverAFileTheRunUses) {
  const std::filesystem::path image = MakeImage("pad.dat");
  std::ifstream in(image, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string trace = (m_folder / "run.jsonl").string();
  ASSERT_EQ(Update({"--simulate", "--trace", trace, "check", image.string()}).exitCode, 0);
  const std::string folder = m_folder.string();
  // The second path names the image by another spelling, "/./", so comparing the paths as text
  // would not find it. The third would overwrite the trace while replaying it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--simulate", "--trace", image.string(), "flash", "--yes", image.string()},
        {"--simulate", "--trace", folder + "/./pad.dat", "info", image.string()},
        {"--trace", trace, "--replay", trace, "check", image.string()}}) {
    const ChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, 2) << args[2];
    EXPECT_TRUE(Contains(run.err, "is the same file as")) << args[2];
  }
  // The refusal must come before the file is opened for writing: the image is compared byte for
  // byte, and the trace proves itself by replaying once more.
  std::ifstream after(image, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), bytes);
  EXPECT_EQ(Update({"--replay", trace, "check", image.string()}).exitCode, 0) << "the trace is as it was";
}

}  // namespace
}  // namespace ombrix::testing
