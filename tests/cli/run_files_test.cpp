// The files of a run, end to end: a file written is never one the run reads or another one it
// writes, however it is named; no option takes an empty value; special files are refused at
// once; writes that fail (a file-size limit standing in for a full disk, a full stdout) are
// told and leave whole lines; names are shown with their control characters escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file under `folder` with its bytes (links as where they point).
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_symlink()) files[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
  }
  return files;
}

// Runs `args` through /bin/sh with `prefix` before them ("ulimit -f 2;", "exec >/dev/full;").
ChildResult Shell(const std::string& prefix, const std::vector<std::string>& args) {
  ChildOptions options;
  options.args = {"/bin/sh", "-c", prefix + " exec \"$0\" \"$@\"", OMBRIX_UPDATE_BIN};
  options.args.insert(options.args.end(), args.begin(), args.end());
  return RunChild(options);
}

class RunFilesTest : public CliTest {
 protected:
  RunFilesTest() {
    fs::create_directories(m_folder / "site");
    fs::create_directories(m_folder / "sub");
    MakeImage("site/fw.dat", {"--manifest", (m_folder / "site/manifest.json").string()});
    EXPECT_EQ(Update({"--simulate", "--trace", Path("recorded.jsonl"), "check", m_image.string()}).exitCode, 0);
  }
  std::string Path(const std::string& name) const { return (m_folder / name).string(); }

  fs::path m_image = MakeImage("pad.dat");
};

// The table of the issue: each file a run reads or writes, named again by each way a path can
// name it, given to each writing option. Every one is refused with both names, and no file is
// touched or created.
TEST_F(RunFilesTest, AFileWrittenIsNeverOneReadOrWrittenElseHoweverItIsNamed) {
  const std::string manifest = Path("site/manifest.json");
  const std::vector<std::string> byImage = {"flash", "--watch", "--count", "1", "--yes", m_image.string()};
  const std::vector<std::string> byManifest = {"flash", "--watch", "--count", "1", "--yes", "--manifest", manifest};
  struct Target {
    const char* name;
    std::string file;               // the file named again
    std::vector<std::string> run;   // the run that uses it
    const char* role;               // how the refusal names it
  };
  const std::vector<Target> targets = {
      {"image", m_image.string(), byImage, "the image"},
      {"manifest", manifest, byManifest, "the manifest"},
      {"manifest's image", Path("site/fw.dat"), byManifest, "the manifest's image"},
      {"replayed trace", Path("recorded.jsonl"), {}, "the replayed trace (--replay)"},
  };
  // Each way of naming `file` again: a path to it, made in the test's folder.
  const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> namings = {
      {"same path", [](const std::string& file) { return file; }},
      {"symlink", [this](const std::string& file) { fs::create_symlink(file, Path("link")); return Path("link"); }},
      {"hard link", [this](const std::string& file) { fs::create_hard_link(file, Path("hard")); return Path("hard"); }},
      {"..", [this](const std::string& file) { return (m_folder / "sub" / ".." / fs::relative(file, m_folder)).string(); }},
  };
  for (const char* writer : {"--log", "--trace"}) {
    for (const Target& target : targets) {
      for (const auto& [naming, name] : namings) {
        SCOPED_TRACE(std::string(writer) + " over the " + target.name + " by " + naming);
        const std::string again = name(target.file);
        std::vector<std::string> args = {"--simulate"};
        std::vector<std::string> run = target.run;
        if (run.empty()) {  // the replay: the simulator gives way to the trace
          args = {"--replay", Path("recorded.jsonl")};
          run = byImage;
        }
        if (std::string(writer) == "--trace") args.insert(args.end(), {"--trace", again});
        args.insert(args.end(), run.begin(), run.end());
        if (std::string(writer) == "--log") args.insert(args.end(), {"--log", again});
        const auto before = Snapshot(m_folder);
        const ChildResult result = Update(args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_TRUE(Contains(result.err, "is the same file as"));
        EXPECT_TRUE(Contains(result.err, target.role));
        EXPECT_TRUE(Contains(result.err, writer));
        EXPECT_EQ(Snapshot(m_folder), before);
        fs::remove(Path("link"));
        fs::remove(Path("hard"));
      }
    }
  }
  // The log and the trace: one file, there already or new, named twice by two spellings.
  WriteFile(Path("both.jsonl"), "");
  for (const std::string& file : {Path("both.jsonl"), Path("new.jsonl")}) {
    SCOPED_TRACE(file);
    const auto before = Snapshot(m_folder);
    const std::string again = (m_folder / "sub" / ".." / fs::path(file).filename()).string();
    const ChildResult result = Update({"--simulate", "--trace", file, "flash", "--watch", "--count", "1", "--yes",
                                       m_image.string(), "--log", again});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_TRUE(Contains(result.err, "the log (--log) " + again + " is the same file as the trace (--trace)"));
    EXPECT_EQ(Snapshot(m_folder), before);
  }
  // A link that points nowhere yet creates its target: the same file as the target's name.
  fs::create_symlink("target.jsonl", Path("dangling"));
  EXPECT_EQ(Update({"--simulate", "--trace", Path("dangling"), "flash", "--watch", "--count", "1", "--yes",
                    m_image.string(), "--log", Path("target.jsonl")})
                .exitCode,
            2);
  EXPECT_FALSE(fs::exists(Path("target.jsonl")));
}

// The rule holds for ombrix-make-image too: its image is never its manifest, and --add puts in
// only an image the update would take.
TEST_F(RunFilesTest, MakeImageNeverWritesOverItsManifestNorAddsAnIncompleteImage) {
  const auto before = Snapshot(m_folder);
  ChildOptions options;
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "-o", Path("site/manifest.json"), "--manifest", Path("sub/../site/manifest.json")};
  ChildResult result = RunChild(options);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_TRUE(Contains(result.err, "is the same file as the manifest (--manifest)"));
  EXPECT_EQ(Snapshot(m_folder), before);

  WriteFile(Path("site/cut.dat"), ReadFile(m_image).substr(0, 1000));
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "--add", Path("site/cut.dat"), "--manifest", Path("site/manifest.json")};
  result = RunChild(options);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_TRUE(Contains(result.err, "not a complete image"));
  EXPECT_EQ(ReadFile(Path("site/manifest.json")), before.at(Path("site/manifest.json")));
}

// An existing file that is no station's log is not appended to, even when the run does not
// otherwise use it.
TEST_F(RunFilesTest, TheLogIsAppendedToOnlyWhenItIsAStationsLog) {
  fs::copy_file(m_image, Path("copy.dat"));
  const ChildResult result = Update({"--simulate", "flash", "--watch", "--count", "1", "--yes", m_image.string(),
                                     "--log", Path("copy.dat")});
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_TRUE(Contains(result.err, "is no station's log"));
  EXPECT_EQ(ReadFile(Path("copy.dat")), ReadFile(m_image));
}

// An empty value is a usage error naming its option; nothing falls back to hardware or to the
// first controller.
TEST_F(RunFilesTest, NoOptionTakesAnEmptyValue) {
  const std::string image = m_image.string();
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"--replay", {"--replay", "", "flash", "--yes", image}},
      {"--trace", {"--simulate", "--trace", "", "info", image}},
      {"--device", {"--simulate", "--sim-count", "2", "flash", "--yes", "--device", "", image}},
      {"--device", {"--simulate", "check", "--device", "", image}},
      {"--manifest", {"--simulate", "flash", "--yes", "--manifest", ""}},
      {"--manifest", {"--simulate", "list", "--manifest", ""}},
      {"--log", {"--simulate", "flash", "--watch", "--yes", image, "--log", ""}},
      {"IMAGE", {"info", ""}},
      {"--wait", {"--simulate", "flash", "--yes", "--wait", "", image}},
  };
  for (const auto& [option, args] : cases) {
    const ChildResult result = Update(args);
    EXPECT_EQ(result.exitCode, 2) << option << result.out << result.err;
    EXPECT_TRUE(Contains(result.err, std::string(option) + ": an empty value is not allowed"));
    EXPECT_EQ(result.out.find("update success"), std::string::npos) << result.out;
  }
  ChildOptions options;
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "-o", ""};
  EXPECT_EQ(RunChild(options).exitCode, 2);
}

// A named pipe, a device or a folder in place of any file is refused at once, never waited on.
TEST_F(RunFilesTest, SpecialFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  const std::string image = m_image.string();
  for (const auto& [file, kind] : std::vector<std::pair<std::string, std::string>>{
           {Path("pipe"), "a named pipe (FIFO)"}, {"/dev/null", "a device"}, {Path("sub"), "a folder"}}) {
    SCOPED_TRACE(file);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", file},
             {"--simulate", "flash", "--yes", file},
             {"--simulate", "check", "--manifest", file},
             {"--replay", file, "check", image},
             {"--simulate", "--trace", file, "info", image},
             {"--simulate", "flash", "--watch", "--yes", image, "--log", file}}) {
      ChildOptions options;
      options.args = {OMBRIX_UPDATE_BIN};
      options.args.insert(options.args.end(), args.begin(), args.end());
      const ChildResult result = RunChild(options, std::chrono::seconds(10));
      EXPECT_EQ(result.exitCode, 2) << result.err;
      EXPECT_TRUE(Contains(result.err, "is " + kind + ", not a file"));
    }
  }
}

// A log that cannot be opened for want of rights says so, whether its folder or the file
// itself is closed to the user (as root, the run is made as nobody; root may write anywhere).
TEST_F(RunFilesTest, ALogThatMayNotBeWrittenSaysPermissionDenied) {
  fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(Path("closed"));
  fs::permissions(Path("closed"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  WriteFile(Path("read-only.log"), "{\"finishedAt\":\"2026-05-04T09:30:12.345Z\",\"outcome\":\"success\"}\n");
  fs::permissions(Path("read-only.log"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  for (const std::string& log : {Path("closed/bench.log"), Path("read-only.log")}) {
    ChildOptions options;
    if (::geteuid() == 0) options.args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    options.args.insert(options.args.end(), {OMBRIX_UPDATE_BIN, "--simulate", "flash", "--watch", "--count", "1",
                                             "--yes", m_image.string(), "--log", log});
    const ChildResult result = RunChild(options);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_TRUE(Contains(result.err, "cannot open the log " + log + ": Permission denied"));
  }
}

// A station record the log does not take whole (a file-size limit, as a full disk) is cut off
// again: the log still ends with its last whole line, the station says so and starts no
// further controller, and the run does not pass for a success.
TEST_F(RunFilesTest, ALogRecordThatDoesNotFitIsCutBackAndTheStationStops) {
  const std::string earlier =
      json{{"finishedAt", "2026-05-04T09:30:12.345Z"}, {"outcome", "success"}, {"pad", std::string(900, 'x')}}.dump() +
      "\n";
  WriteFile(Path("bench.log"), earlier);
  // ulimit -f counts blocks of 512 bytes: the next record crosses 1024.
  // One arrives each second and takes some 2 s: the first ends well before the sixth comes.
  const ChildResult result = Shell("ulimit -f 2;", {"--simulate", "--sim-scenario", "arrivals", "--sim-count", "6",
                                                    "flash", "--watch", "--count", "6", "--yes", m_image.string(),
                                                    "--log", Path("bench.log")});
  EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.err, "The log cannot be written to: no further controller will be started."));
  EXPECT_EQ(result.out.find("sim-6  started"), std::string::npos) << result.out;
  EXPECT_EQ(ReadFile(Path("bench.log")), earlier);
}

// A trace that the disk stops taking is told at the end of the run, which goes on.
TEST_F(RunFilesTest, ATraceThatCannotBeWrittenInFullSaysSo) {
  const ChildResult result =
      Shell("ulimit -f 4;", {"--simulate", "--trace", Path("cut.jsonl"), "flash", "--yes", m_image.string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, " update success "));
  EXPECT_TRUE(Contains(result.err, "the trace " + Path("cut.jsonl") + " could not be written in full"));
  EXPECT_LE(fs::file_size(Path("cut.jsonl")), 4U * 512U);
}

// Under --json a standard output that takes nothing is an error, told on stderr, with exit 5;
// a station stops starting controllers.
TEST_F(RunFilesTest, JsonIntoAFullStandardOutputIsAnError) {
  const std::string image = m_image.string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--simulate", "list", "--json"},
           {"--simulate", "info", "--json", image},
           {"--simulate", "flash", "--json", "--yes", image},
           {"--simulate", "--sim-count", "2", "flash", "--all", "--json", "--yes", image}}) {
    SCOPED_TRACE(args[2]);
    const ChildResult result = Shell("exec >/dev/full;", args);
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_TRUE(Contains(result.err, "standard output cannot be written (No space left on device)"));
  }
  // The trace's outcome is the code the run ends with.
  ASSERT_EQ(Shell("exec >/dev/full;", {"--simulate", "--trace", Path("full.jsonl"), "list", "--json"}).exitCode, 5);
  const std::string trace = ReadFile(Path("full.jsonl"));
  const std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
  EXPECT_EQ(json::parse(last, nullptr, false).value("exitCode", -1), 5) << last;
  const ChildResult station = Shell("exec >/dev/full;", {"--simulate", "--sim-scenario", "arrivals", "--sim-count",
                                                          "6", "flash", "--watch", "--count", "6", "--json", "--yes",
                                                          image});
  EXPECT_EQ(station.exitCode, 5) << station.err;
  EXPECT_TRUE(Contains(station.err, "Standard output cannot be written to: no further controller will be started."));
  EXPECT_EQ(station.err.find("sim-6  started"), std::string::npos) << station.err;
}

// A name with control characters is shown escaped in the lines for a person, never raw.
TEST_F(RunFilesTest, NamesAreShownWithTheirControlCharactersEscaped) {
  const std::string name = Path("no-folder/\x1b]0;owned\x07\x1b[2J\xc2\x9b.jsonl");
  const ChildResult result = Update({"--simulate", "--trace", name, "info", m_image.string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(Contains(result.err, "\\x1b]0;owned\\x07\\x1b[2J\\u009b.jsonl"));
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(result.err.find('\x07'), std::string::npos);

  // The JSON keeps the name as it is, in JSON's own escapes.
  const std::string image = Path("pad\x1b[2J.dat");
  fs::copy_file(m_image, image);
  const ChildResult shown = Update({"info", image});
  EXPECT_TRUE(Contains(shown.out, "pad\\x1b[2J.dat"));
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
  const ChildResult document = Update({"info", "--json", image});
  EXPECT_TRUE(Contains(document.out, "pad\\u001b[2J.dat"));
  EXPECT_EQ(json::parse(document.out, nullptr, false).value("path", ""), image);
}

}  // namespace
}  // namespace ombrix::testing
