// The trace ombrix-update keeps of its last runs by itself: kept in the cache folder and named
// after a failure, replayable; bounded, the oldest pruned first; off by option, by variable and
// under --replay; a cache that cannot be used is one line, never another exit code; no link is
// followed; two runs at once keep two traces; a run cut or interrupted leaves a readable one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli/trace/kept_traces.h"
#include "cli_runner.h"
#include "trace/trace_reader.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kKeptLine = "the trace of this run is kept in ";
constexpr const char* kNotKeptLine = "no trace of this run could be kept";

// The kept trace's path the run named; empty when it named none.
fs::path NamedPath(const std::string& err) {
  std::smatch match;
  if (!std::regex_search(err, match, std::regex("kept in (.+?\\.jsonl)"))) return {};
  return match[1].str();
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
  return names;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An old kept trace of `bytes` (sparse: it takes no room).
void PlantTrace(const fs::path& folder, const std::string& name, std::uintmax_t bytes = 100) {
  fs::create_directories(folder);
  std::ofstream(folder / name) << "{}\n";
  fs::resize_file(folder / name, bytes);
}

int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class KeptTraceTest : public CliTest {
 protected:
  std::map<std::string, std::string> Cache() const { return {{"XDG_CACHE_HOME", m_cache.string()}}; }
  ChildResult Flash(const std::string& scenario, std::vector<std::string> before = {},
                    std::map<std::string, std::string> env = {}) {
    std::vector<std::string> args = {"--simulate", "--sim-scenario", scenario};
    args.insert(args.end(), before.begin(), before.end());
    args.insert(args.end(), {"flash", "--yes", "--quiet", m_image.string()});
    for (const auto& [name, value] : Cache()) env.emplace(name, value);
    return Update(args, env);
  }
  fs::path m_image = MakeImage("pad.dat");
  // Two folders deep that are not there yet, a space in the name.
  fs::path m_cache = m_folder / "a cache" / "of mine";
  fs::path m_kept = m_cache / "ombrix-update";
};

// A failure names its kept trace, which replays the run to the same end; the folders on the way
// are made private, and so is the file. A success keeps one too, and says nothing of it.
TEST_F(KeptTraceTest, AFailureNamesItsKeptTraceWhichReplaysTheRun) {
  const ChildResult failed = Flash("refused-piece");
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
  EXPECT_EQ(CountLines(failed.err, kKeptLine), 1) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "send this file with your report"));
  const fs::path kept = NamedPath(failed.err);
  ASSERT_EQ(kept.parent_path(), m_kept) << failed.err;
  // The failure's own words come first; the trace's line is the last.
  EXPECT_EQ(failed.err.rfind("ombrix-update: "), failed.err.find(kKeptLine) - std::string("ombrix-update: ").size());
  for (const fs::path& folder : {m_cache.parent_path(), m_cache, m_kept})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  const ChildResult replayed = Update({"--replay", kept.string(), "flash", "--yes", "--quiet", m_image.string()}, Cache());
  EXPECT_EQ(replayed.exitCode, 1) << replayed.err;
  EXPECT_EQ(replayed.err.find(kKeptLine), std::string::npos) << "a replay keeps nothing";
  EXPECT_EQ(Names(m_kept).size(), 1u);

  const ChildResult done = Flash("ready");
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.err.find(kKeptLine), std::string::npos) << done.err;
  EXPECT_EQ(Names(m_kept).size(), 2u);

  // With --trace FILE as well, both files hold the same lines, and each is its own file.
  const fs::path given = m_folder / "given.jsonl";
  const ChildResult both = Flash("old-version", {"--trace", given.string()});
  EXPECT_EQ(both.exitCode, 1);
  ASSERT_FALSE(NamedPath(both.err).empty()) << both.err;
  EXPECT_FALSE(fs::equivalent(NamedPath(both.err), given));
  EXPECT_EQ(ReadAll(NamedPath(both.err)), ReadAll(given));
}

// Beyond ten traces, or beyond 100 MiB together, the oldest go first; other files of the
// folder, and a link with a trace's name, are left alone (and the link's target unread).
TEST_F(KeptTraceTest, TheOldestArePrunedBeyondTheBounds) {
  for (int day = 10; day <= 21; ++day) PlantTrace(m_kept, "trace-202001" + std::to_string(day) + "T000000.000Z-1.jsonl");
  std::ofstream(m_kept / "notes.txt") << "mine\n";
  const fs::path victim = m_folder / "victim.txt";
  std::ofstream(victim) << "not a trace\n";
  fs::create_symlink(victim, m_kept / "trace-20000101T000000.000Z-1.jsonl");

  ASSERT_EQ(Flash("ready").exitCode, 0);
  std::set<std::string> names = Names(m_kept);
  EXPECT_TRUE(names.count("notes.txt"));
  EXPECT_TRUE(names.count("trace-20000101T000000.000Z-1.jsonl")) << "the link is no trace of ours";
  EXPECT_EQ(ReadAll(victim), "not a trace\n");
  for (int day = 10; day <= 12; ++day)
    EXPECT_FALSE(names.count("trace-202001" + std::to_string(day) + "T000000.000Z-1.jsonl")) << day;
  for (int day = 13; day <= 21; ++day)
    EXPECT_TRUE(names.count("trace-202001" + std::to_string(day) + "T000000.000Z-1.jsonl")) << day;
  EXPECT_EQ(names.size(), 10u + 2u);

  // Two old ones of 60 MiB: together with the newest they pass 100 MiB, and the older goes.
  fs::remove_all(m_kept);
  PlantTrace(m_kept, "trace-20200101T000000.000Z-1.jsonl", 60u << 20);
  PlantTrace(m_kept, "trace-20200102T000000.000Z-1.jsonl", 60u << 20);
  ASSERT_EQ(Flash("ready").exitCode, 0);
  names = Names(m_kept);
  EXPECT_FALSE(names.count("trace-20200101T000000.000Z-1.jsonl"));
  EXPECT_TRUE(names.count("trace-20200102T000000.000Z-1.jsonl"));
  EXPECT_EQ(names.size(), 2u);
}

// The user's own files in the cache folder are files like any other: an image there is no file
// the run writes, and a --trace there with a kept trace's old name is never pruned.
TEST_F(KeptTraceTest, TheUsersFilesInTheCacheFolderAreNeitherRefusedNorPruned) {
  for (int day = 10; day <= 19; ++day) PlantTrace(m_kept, "trace-202001" + std::to_string(day) + "T000000.000Z-1.jsonl");
  const fs::path image = m_kept / "pad.dat";
  fs::copy_file(m_image, image);
  const fs::path given = m_kept / "trace-20000101T000000.000Z-1.jsonl";
  const ChildResult run = Update({"--simulate", "--sim-scenario", "old-version", "--trace", given.string(), "flash",
                                  "--yes", "--quiet", image.string()},
                                 Cache());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  ASSERT_TRUE(fs::exists(given));
  EXPECT_EQ(ReadAll(given), ReadAll(NamedPath(run.err)));
  EXPECT_TRUE(fs::exists(image));
  EXPECT_FALSE(fs::exists(m_kept / "trace-20200110T000000.000Z-1.jsonl")) << "the oldest of ours pruned instead";
}

// The option, the variable (0, off, no, false) and a replay keep nothing and say nothing of it;
// so do the commands that update or compare nothing.
TEST_F(KeptTraceTest, KeepingIsOffByOptionVariableAndReplay) {
  struct Case {
    std::vector<std::string> before;
    std::map<std::string, std::string> env;
  };
  for (const Case& c : {Case{{"--no-keep-trace"}, {}}, Case{{}, {{"OMBRIX_KEEP_TRACE", "0"}}},
                        Case{{}, {{"OMBRIX_KEEP_TRACE", "OFF"}}}, Case{{}, {{"OMBRIX_KEEP_TRACE", "no"}}},
                        Case{{}, {{"OMBRIX_KEEP_TRACE", "false"}}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.before) + ::testing::PrintToString(c.env));
    const ChildResult run = Flash("refused-piece", c.before, c.env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.find("trace of this run"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(m_cache));
  }
  EXPECT_EQ(Flash("refused-piece", {}, {{"OMBRIX_KEEP_TRACE", "1"}}).exitCode, 1);
  ASSERT_EQ(Names(m_kept).size(), 1u);
  const fs::path kept = m_kept / *Names(m_kept).begin();
  const ChildResult replayed = Update({"--replay", kept.string(), "flash", "--yes", m_image.string()}, Cache());
  EXPECT_EQ(replayed.exitCode, 1);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--simulate", "list"}, {"info", m_image.string()}, {"--replay", kept.string(), "info", m_image.string()}})
    Update(args, Cache());
  EXPECT_EQ(Names(m_kept).size(), 1u);
}

// A cache that cannot be used changes no exit code and no output but for one line after a
// failure: a file where the folder should be, no base folder at all, a name that is not UTF-8,
// a link, another user's folder. No link is followed: the folder it points to stays empty.
TEST_F(KeptTraceTest, ACacheThatCannotBeUsedIsOneLineOnly) {
  const fs::path file = m_folder / "a file";
  std::ofstream(file) << "x";
  const fs::path elsewhere = m_folder / "elsewhere";
  fs::create_directories(elsewhere);
  const fs::path linked = m_folder / "linked";
  fs::create_directories(linked);
  fs::create_directory_symlink(elsewhere, linked / "ombrix-update");
  const fs::path foreign = m_folder / "foreign";
  fs::create_directories(foreign / "ombrix-update");
  const bool root = geteuid() == 0;
  if (root) {
    EXPECT_EQ(chown((foreign / "ombrix-update").c_str(), 65534, 65534), 0);
  }

  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* why;
  };
  std::vector<Case> cases = {
      {"a file on the way", {{"XDG_CACHE_HOME", (file / "cache").string()}}, "cannot be created"},
      {"no base", {{"XDG_CACHE_HOME", ""}, {"HOME", ""}}, "neither XDG_CACHE_HOME nor HOME"},
      {"a relative base", {{"XDG_CACHE_HOME", "relative"}, {"HOME", "also relative"}}, "neither XDG_CACHE_HOME nor HOME"},
      {"not UTF-8", {{"XDG_CACHE_HOME", (m_folder / "\xff\xfe").string()}}, "is not UTF-8"},
      {"a link", {{"XDG_CACHE_HOME", linked.string()}}, "is a symbolic link"},
  };
  if (root) cases.push_back({"another user's", {{"XDG_CACHE_HOME", foreign.string()}}, "belongs to another user"});
  const ChildResult quiet = Flash("refused-piece", {"--no-keep-trace"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> env = c.env;
    std::vector<std::string> args = {"--simulate", "--sim-scenario", "refused-piece", "flash", "--yes", "--quiet",
                                     m_image.string()};
    const ChildResult failed = Update(args, env);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, quiet.out);
    EXPECT_EQ(failed.err.substr(0, quiet.err.size()), quiet.err);
    const std::string added = failed.err.substr(std::min(quiet.err.size(), failed.err.size()));
    EXPECT_EQ(CountLines(added, "\n"), 1) << added;
    EXPECT_TRUE(Contains(added, kNotKeptLine));
    EXPECT_TRUE(Contains(added, c.why));
    args[2] = "ready";
    const ChildResult done = Update(args, env);
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.err, "");
  }
  EXPECT_TRUE(Names(elsewhere).empty());
  EXPECT_TRUE(Names(foreign / "ombrix-update").empty());
}

// A disk that takes no more (here a file-size limit of 64 KiB) cuts the kept trace, and only it:
// the run ends as it would, a success says nothing, a failure names the trace as cut short,
// and the trace reads up to where it was cut.
TEST_F(KeptTraceTest, AFullDiskCutsTheKeptTraceAndNothingElse) {
  const auto limited = [&](const std::string& scenario) {
    ChildOptions options;
    options.args = {"/bin/bash", "-c", "ulimit -f 64 && exec \"$0\" \"$@\"", OMBRIX_UPDATE_BIN, "--simulate",
                    "--sim-scenario", scenario, "flash", "--yes", "--quiet", m_image.string()};
    options.env = Cache();
    return RunChild(options);
  };
  const ChildResult done = limited("ready");
  EXPECT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.err, "");
  const ChildResult failed = limited("old-version");
  EXPECT_EQ(failed.exitCode, 1) << failed.err;
  EXPECT_TRUE(Contains(failed.err, "cut short (the system did not take all of it)"));
  const fs::path kept = NamedPath(failed.err);
  EXPECT_EQ(fs::file_size(kept), 64u << 10);
  const trace::TraceReadResult read = trace::ReadTraceFile(kept);
  ASSERT_TRUE(read.trace) << "line " << read.line;
  EXPECT_GT(read.trace->events.size(), 10u);
}

// Two runs at once keep two traces. The first to end prunes while the other still writes: the
// other's trace, beyond the bound, is spared as long as it is written, and is whole at its end.
TEST_F(KeptTraceTest, TwoRunsAtOnceKeepTwoTracesAndPruneNeitherWhileWritten) {
  // Ten traces from the future: both runs' traces are the oldest.
  for (int day = 10; day <= 19; ++day) PlantTrace(m_kept, "trace-209901" + std::to_string(day) + "T000000.000Z-1.jsonl");
  ChildOptions station;
  station.args = {OMBRIX_UPDATE_BIN, "--simulate", "--sim-scenario", "absent", "flash", "--watch", "--yes", m_image.string()};
  station.env = Cache();
  ChildProcess waiting(station);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (Names(m_kept).size() < 11 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(Names(m_kept).size(), 11u);
  std::string stationTrace;
  for (const std::string& name : Names(m_kept))
    if (!name.starts_with("trace-2099")) stationTrace = name;

  const ChildResult quick = Flash("refused-piece");
  ASSERT_EQ(quick.exitCode, 1);
  const std::string quickTrace = NamedPath(quick.err).filename().string();
  std::set<std::string> names = Names(m_kept);
  EXPECT_TRUE(names.count(quickTrace));
  EXPECT_TRUE(names.count(stationTrace)) << "the station's trace is written still: not pruned";
  EXPECT_EQ(names.size(), 11u) << "the oldest of the future ones pruned, the station's left";

  waiting.Signal(SIGINT);
  const ChildResult ended = waiting.Wait(20s);
  EXPECT_EQ(ended.exitCode, 4) << ended.err;
  names = Names(m_kept);
  EXPECT_EQ(names.size(), 10u);
  EXPECT_FALSE(names.count(quickTrace)) << "pruned once its run had ended";
  ASSERT_TRUE(names.count(stationTrace));
  const trace::TraceReadResult read = trace::ReadTraceFile(m_kept / stationTrace);
  ASSERT_TRUE(read.trace) << "line " << read.line;
  EXPECT_FALSE(read.cut);
  EXPECT_EQ(read.trace->events.back().kind, trace::EventKind::Outcome);
}

// A single update and a station ended by a second interrupt name their kept trace, which the
// reader takes: the single one without its outcome (the program ended at once), the station's
// with it.
TEST_F(KeptTraceTest, AnInterruptedRunNamesAKeptTraceThatReads) {
  for (const bool station : {false, true}) {
    SCOPED_TRACE(station ? "station" : "single");
    ChildOptions options;
    options.args = {OMBRIX_UPDATE_BIN, "--simulate", "--sim-scenario", "never-back", "flash", "--yes", m_image.string()};
    if (station) options.args.push_back("--watch");
    options.env = Cache();
    ChildProcess child(options);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (child.OutSoFar().find("100%") == std::string::npos &&
           child.ErrSoFar().find("started") == std::string::npos && !child.Ended() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    child.Signal(SIGINT);
    std::this_thread::sleep_for(200ms);
    child.Signal(SIGINT);
    const ChildResult run = child.Wait(20s);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const fs::path kept = NamedPath(run.err);
    ASSERT_FALSE(kept.empty()) << run.err;
    const trace::TraceReadResult read = trace::ReadTraceFile(kept);
    ASSERT_TRUE(read.trace) << "line " << read.line;
    EXPECT_EQ(read.trace->events.back().kind == trace::EventKind::Outcome, station);
    const ChildResult info = Update({"--replay", kept.string(), "info", m_image.string()}, Cache());
    EXPECT_EQ(info.exitCode, 6) << info.err << ": read, and its calls are not info's";
  }
}

// A kept trace ends at its byte bound on a whole line, and the reader takes it as a trace cut
// there; pruning keeps the run's own first, wherever its name sorts.
TEST(KeptTraces, ATraceCutAtItsBoundReadsAndTheOwnOneIsNeverPruned) {
  char pattern[] = "/tmp/ombrix-kept.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = fs::path(pattern) / "ombrix-update";
  const cli::KeepBounds bounds{.traces = 2, .bytes = 1000, .traceBytes = 200};
  cli::KeptTrace::Start start = cli::KeptTrace::BeginIn(cli::OpenKeptFolderAt(folder), bounds);
  ASSERT_TRUE(start.trace) << start.why;
  const std::string header =
      R"({"format":"ombrix-trace","formatVersion":1,"program":"ombrix-update","version":"1","revision":"r","system":"s","command":[]})"
      "\n";
  const std::string wait = R"({"n":1,"t":0,"event":"wait","ms":500})" "\n";
  EXPECT_TRUE(start.trace->WriteLine(header));
  EXPECT_TRUE(start.trace->WriteLine(wait));
  EXPECT_FALSE(start.trace->WriteLine(wait));  // past 200 bytes
  EXPECT_FALSE(start.trace->WriteLine("{}\n"));  // and nothing after it
  EXPECT_TRUE(Contains(start.trace->CutWhy(), "MiB"));
  const fs::path path = start.trace->Path();
  start.trace->Finish();
  EXPECT_EQ(ReadAll(path), header + wait);
  const trace::TraceReadResult read = trace::ReadTraceFile(path);
  ASSERT_TRUE(read.trace) << "line " << read.line;
  EXPECT_EQ(read.trace->events.size(), 1u);

  using cli::KeptEntry;
  const std::vector<KeptEntry> entries = {{"trace-3.jsonl", 10},  {"trace-1.jsonl", 10}, {"trace-2.jsonl", 990},
                                          {"trace-4.jsonl", 10},  {"notes.txt", 5000}, {"trace-x.jsonl", 10}};
  EXPECT_EQ(cli::TracesToPrune(entries, bounds, "trace-1.jsonl"),
            (std::vector<std::string>{"trace-2.jsonl", "trace-3.jsonl"}))
      << "the own one counts first, then the newest";
  EXPECT_EQ(cli::TracesToPrune(entries, {.traces = 10, .bytes = 1000, .traceBytes = 200}, "trace-4.jsonl"),
            (std::vector<std::string>{"trace-1.jsonl", "trace-2.jsonl"}))
      << "after one too big, every older one goes";
  EXPECT_FALSE(cli::KeepingAllowed("0"));
  EXPECT_TRUE(cli::KeepingAllowed(nullptr));
  EXPECT_TRUE(cli::KeepingAllowed("yes"));
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace ombrix::testing
