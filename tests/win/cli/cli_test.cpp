// ombrix-update.exe end to end under Wine: the simulated controllers through the whole update,
// one and all at once, the exit codes and JSON scripts rely on, the Chinese texts, a path
// outside the ANSI code page; and the real Windows backend as far as Wine's HID stack goes
// (it has no controller of ours: the search, the bounded wait on device notifications).
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <nlohmann/json.hpp>

#include "cli/terminal/utf8_path.h"
#include "cli/win32/win32_source.h"
#include "win/cli/win_child.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;
using cli::PathFromUtf8;
using cli::Utf8FromPath;

class WinCliTest : public ::testing::Test {
 protected:
  WinCliTest() {
    // Beside the other test folders, in a name outside every ANSI code page.
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    m_folder = std::filesystem::path(temp) / (L"ombrix 固件 " + std::to_wstring(::GetCurrentProcessId()));
    std::filesystem::create_directories(m_folder);
    m_local = m_folder / L"本地";
    m_image = MakeImage("样本.dat");
  }
  ~WinCliTest() override {
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }

  // The kept traces go to the test's folder, not to the prefix's own LOCALAPPDATA.
  WinChildResult Update(std::vector<std::string> args, std::map<std::string, std::string> environment = {}) {
    args.insert(args.begin(), OMBRIX_UPDATE_EXE);
    environment.emplace("LOCALAPPDATA", Utf8FromPath(m_local));
    return RunWinChild(args, environment);
  }
  std::string MakeImage(const std::string& name, std::vector<std::string> args = {}) {
    const std::string path = Utf8FromPath(m_folder / PathFromUtf8(name));
    args.insert(args.begin(), {OMBRIX_MAKE_IMAGE_EXE, "-o", path});
    const WinChildResult made = RunWinChild(args);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return path;
  }

  std::filesystem::path m_folder;
  std::filesystem::path m_local;  // LOCALAPPDATA
  std::string m_image;
};

TEST_F(WinCliTest, FlashesTheSimulatedControllerFromAPathOutsideTheAnsiCodePage) {
  const WinChildResult info = Update({"info", "--json", m_image});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(json::parse(info.out)["path"], m_image);

  const WinChildResult run = Update({"--simulate", "flash", "--yes", m_image});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Firmware Version:  2.31 and current is 2.30"), std::string::npos) << run.out;
  // Not a console: one line per step, not a bar redrawn in place.
  EXPECT_NE(run.out.find("progress 100% phase=restarting"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_NE(run.out.find(" update success \n"), std::string::npos) << run.out;
}

// --trace and --replay on Windows: the trace made in the folder outside the ANSI code page, with
// the Windows version in its first line, and a replay from it alone ends as the run did.
TEST_F(WinCliTest, ATraceOfAFailedUpdateReplaysToTheSameEnd) {
  const std::string trace = Utf8FromPath(m_folder / L"报告.jsonl");
  const std::vector<std::string> command = {"flash", "--yes", m_image};
  // Keeping nothing, as the replay keeps nothing: the outputs are then the same.
  std::vector<std::string> recording = {"--simulate", "--sim-scenario", "refused-piece", "--no-keep-trace", "--trace", trace};
  recording.insert(recording.end(), command.begin(), command.end());
  const WinChildResult recorded = Update(recording);
  ASSERT_EQ(recorded.exitCode, 1) << recorded.err;

  std::ifstream file(PathFromUtf8(trace));
  std::string first;
  ASSERT_TRUE(std::getline(file, first));
  const json header = json::parse(first);
  EXPECT_EQ(header["format"], "ombrix-trace");
  EXPECT_EQ(header["system"].get<std::string>().rfind("Windows ", 0), 0u) << header;
  EXPECT_EQ(header["image"]["name"], "样本.dat");

  std::vector<std::string> replaying = {"--replay", trace};
  replaying.insert(replaying.end(), command.begin(), command.end());
  const WinChildResult replayed = Update(replaying);
  EXPECT_EQ(replayed.exitCode, 1) << replayed.err;
  EXPECT_EQ(replayed.err, recorded.err);
}

// A failed run keeps its trace in %LOCALAPPDATA%\ombrix-update (here in a folder outside the ANSI
// code page) and names it; the trace replays the run. --no-keep-trace keeps none, and a
// LOCALAPPDATA that cannot take one is one line after the failure, the exit code the same.
TEST_F(WinCliTest, AFailedRunKeepsItsTraceInLocalAppData) {
  const std::vector<std::string> command = {"--simulate", "--sim-scenario", "refused-piece", "flash", "--yes", m_image};
  const WinChildResult run = Update(command);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string marker = "the trace of this run is kept in ";
  const std::size_t at = run.err.find(marker);
  ASSERT_NE(at, std::string::npos) << run.err;
  const std::string rest = run.err.substr(at + marker.size());
  const std::filesystem::path kept = PathFromUtf8(rest.substr(0, rest.find(".jsonl") + 6));
  EXPECT_EQ(kept.parent_path(), m_local / L"ombrix-update");
  ASSERT_TRUE(std::filesystem::is_regular_file(kept)) << Utf8FromPath(kept);
  const WinChildResult replayed = Update({"--replay", Utf8FromPath(kept), "flash", "--yes", m_image});
  EXPECT_EQ(replayed.exitCode, 1) << replayed.err;

  std::vector<std::string> off = command;
  off.insert(off.begin(), "--no-keep-trace");
  EXPECT_EQ(Update(off).err.find(marker), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_local / L"ombrix-update"), {}), 1);

  std::ofstream(m_folder / L"a file") << "x";
  const WinChildResult unusable = Update(command, {{"LOCALAPPDATA", Utf8FromPath(m_folder / L"a file")}});
  EXPECT_EQ(unusable.exitCode, 1);
  EXPECT_NE(unusable.err.find("no trace of this run could be kept"), std::string::npos) << unusable.err;
}

// --manifest, and ombrix-make-image's paths, are taken as UTF-8 as IMAGE is: a manifest and its
// image in the folder outside the ANSI code page.
TEST_F(WinCliTest, ManifestInAFolderOutsideTheAnsiCodePage) {
  const std::string manifest = Utf8FromPath(m_folder / L"固件清单.json");
  MakeImage("fw-2.31.dat", {"--manifest", manifest, "--notes", "更快。"});
  const WinChildResult listed = Update({"--simulate", "list", "--json", "--manifest", manifest});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(json::parse(listed.out)[0]["newest"]["version"], "2.31");

  const WinChildResult run = Update({"--simulate", "flash", "--yes", "--json", "--manifest", manifest});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(json::parse(run.out)[0]["outcome"], "success");
  EXPECT_NE(run.err.find("From the manifest: fw-2.31.dat, version 2.31."), std::string::npos) << run.err;
}

TEST_F(WinCliTest, AllUpdatesEverySimulatedControllerWithTheSummaryAsJson) {
  const WinChildResult run = Update({"--simulate", "--sim-count", "3", "flash", "--all", "--yes", "--json", m_image});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const json summary = json::parse(run.out);
  ASSERT_EQ(summary.size(), 3U);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(summary[i]["location"], "sim-" + std::to_string(i + 1));
    EXPECT_EQ(summary[i]["outcome"], "success");
    EXPECT_EQ(summary[i]["fromVersion"], "2.30");
    EXPECT_EQ(summary[i]["toVersion"], "2.31");
    EXPECT_EQ(summary[i]["blocksRewritten"], 3);
  }

  // The updated one never comes back while the other already carries the image's version:
  // never a success for a controller that is gone.
  const std::string current = MakeImage("current.dat", {"--image-version", "2.30"});
  const WinChildResult gone = Update({"--simulate", "--sim-count", "2", "--sim-scenario", "never-back", "flash",
                                      "--yes", "--json", "--device", "sim-1", current});
  EXPECT_EQ(gone.exitCode, 1) << gone.out << gone.err;
  const json goneSummary = json::parse(gone.out);
  ASSERT_EQ(goneSummary.size(), 1U);
  EXPECT_EQ(goneSummary[0]["succeeded"], false);
  EXPECT_EQ(goneSummary[0]["text"], " update error  \n");
}

TEST_F(WinCliTest, ExitCodesAreTheOnesScriptsRelyOn) {
  const std::string missing = Utf8FromPath(m_folder / L"缺少.dat");
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--simulate", "list"}, 0},
      {{"--simulate", "check", m_image}, 0},
      {{"--simulate", "--sim-scenario", "old-version", "flash", "-y", m_image}, 1},
      {{"--simulate", "--sim-scenario", "never-back", "flash", "-y", m_image}, 1},
      {{"--simulate", "flash", "-y", missing}, 2},
      {{"info", missing}, 2},
      {{"erase"}, 2},
      {{"--simulate", "--sim-count", "2", "flash", "--all", "--device", "sim-1", m_image}, 2},
      {{"--simulate", "--sim-scenario", "absent", "list"}, 3},
      {{"--simulate", "--sim-count", "2", "check", "--device", "1-4", m_image}, 3},
      {{"--simulate", "flash", m_image}, 4},  // stdin is no console and there is no --yes
  };
  for (const auto& [args, exitCode] : cases) {
    const WinChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, exitCode) << ::testing::PrintToString(args) << "\n" << run.out << run.err;
  }
}

// The station's log on Windows: two stations append whole records, each at the end; a log
// that is the image under another spelling of its name (Windows ignores the case of letters)
// is refused before anything is written.
TEST_F(WinCliTest, TheStationsLogGrowsByWholeRecordsAndIsNeverTheImage) {
  const std::string log = Utf8FromPath(m_folder / L"日志.jsonl");
  for (int run = 0; run < 2; ++run) {
    const WinChildResult station =
        Update({"--simulate", "flash", "--watch", "--count", "1", "--yes", m_image, "--log", log});
    ASSERT_EQ(station.exitCode, 0) << station.out << station.err;
  }
  std::ifstream in(PathFromUtf8(log), std::ios::binary);
  int records = 0;
  for (std::string line; std::getline(in, line); ++records)
    EXPECT_EQ(json::parse(line, nullptr, false).value("outcome", ""), "success") << line;
  EXPECT_EQ(records, 2);

  std::ifstream image(PathFromUtf8(m_image), std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(image)), {});
  std::string shouting = Utf8FromPath(m_folder / L"样本.DAT");
  const WinChildResult refused =
      Update({"--simulate", "flash", "--watch", "--count", "1", "--yes", m_image, "--log", shouting});
  EXPECT_EQ(refused.exitCode, 2) << refused.err;
  EXPECT_NE(refused.err.find("is the same file as the image"), std::string::npos) << refused.err;
  std::ifstream after(PathFromUtf8(m_image), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before);
}

// Chinese exactly when the interface language is Chinese (PRC), as the dialog decides; the
// child has the test's language, which CMake runs once per language (LC_ALL sets Wine's).
TEST_F(WinCliTest, SpeaksTheInterfaceLanguage) {
  const WinChildResult run = Update({"--simulate", "--sim-scenario", "absent", "check", m_image});
  EXPECT_EQ(run.exitCode, 3);
  const bool chinese = ::GetUserDefaultUILanguage() == 0x0804;
  // The command line's advice on boot mode, where the dialog shows its box.
  EXPECT_NE(run.err.find(chinese ? "下一步：请让手柄进入 BOOT 模式（方法请参阅手柄厂商的说明）"
                                 : "Next: Put the controller in boot mode (its maker tells how)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("e7a3:c3a7"), std::string::npos) << run.err;
}

// Windows has no man: --help is the manual page (the Chinese one in a Chinese Windows); a
// command's own help stays the short one.
TEST_F(WinCliTest, HelpIsTheManualPage) {
  const WinChildResult help = Update({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  const bool chinese = ::GetUserDefaultUILanguage() == 0x0804;
  const std::vector<const char*> english = {"NAME\n", "SYNOPSIS\n", "COMMANDS\n", "EXIT STATUS\n", "--sim-count N",
                                            "ombrix-update.exe"};
  const std::vector<const char*> chineseTexts = {"名称\n", "概要\n", "命令\n", "退出状态\n", "--sim-count 数量",
                                                 "ombrix-update.exe"};
  for (const char* text : chinese ? chineseTexts : english)
    EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
  const WinChildResult flash = Update({"flash", "--help"});
  EXPECT_EQ(flash.exitCode, 0);
  EXPECT_NE(flash.out.find("--wait"), std::string::npos) << flash.out;
  EXPECT_EQ(flash.out.find("SYNOPSIS"), std::string::npos) << flash.out;
}

// Wine lists HID interfaces of its own, none of them a boot loader.
TEST_F(WinCliTest, TheRealBackendFindsNoControllerAndWaitsOnlyItsBound) {
  const WinChildResult list = Update({"list", "--json"});
  EXPECT_EQ(list.exitCode, 3) << list.err;
  EXPECT_EQ(json::parse(list.out), json::array());

  const WinChildResult asked = Update({"check", "--device", R"(\\?\hid#vid_e7a3&pid_c3a7&mi_02#1)", m_image});
  EXPECT_EQ(asked.exitCode, 3);
  EXPECT_NE(asked.err.find("Attached: none."), std::string::npos) << asked.err;

  // The wait is on the system's device notifications: registered, and over at its bound.
  const WinChildResult waited = Update({"flash", "--yes", "--wait", "1", m_image});
  EXPECT_EQ(waited.exitCode, 3) << waited.out << waited.err;
  EXPECT_NE(waited.out.find("Waiting up to 1 s"), std::string::npos) << waited.out;
  EXPECT_EQ(waited.err.find("Cannot watch"), std::string::npos) << waited.err;
}

// The system's word reaches the waiting thread once per arrival or removal; other words do not.
TEST(DeviceNotifications, AnArrivalOrRemovalEndsTheWaitOnce) {
  cli::DeviceNotifications notifications;
  ASSERT_TRUE(notifications.IsOpen());
  const HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, cli::DeviceNotifications::kWindowClass, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(notifications.WaitForChange(std::chrono::milliseconds(0)), cli::ChangeWait::TimedOut);
  for (const WPARAM event : {WPARAM{DBT_DEVICEARRIVAL}, WPARAM{DBT_DEVICEREMOVECOMPLETE}}) {
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, WM_DEVICECHANGE, event, 0, SMTO_ABORTIFHUNG, 2000, &answer);
    EXPECT_EQ(notifications.WaitForChange(std::chrono::milliseconds(2000)), cli::ChangeWait::Changed) << event;
    EXPECT_EQ(notifications.WaitForChange(std::chrono::milliseconds(0)), cli::ChangeWait::TimedOut) << event;
  }
  DWORD_PTR answer = 0;
  ::SendMessageTimeoutW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, SMTO_ABORTIFHUNG, 2000, &answer);
  EXPECT_EQ(notifications.WaitForChange(std::chrono::milliseconds(0)), cli::ChangeWait::TimedOut);
}

}  // namespace
}  // namespace ombrix::testing
