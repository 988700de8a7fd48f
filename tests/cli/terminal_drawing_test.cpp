// What ombrix-update draws on a terminal, read back from a pseudo-terminal of a given width: the
// progress line keeps its percent and its step however narrow the window (from 40 columns), the
// steps after the programming pass follow each other, the station's status line never stays
// above a record, and typed keys are neither echoed nor left behind, however the run ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <regex>
#include <thread>
#include <tuple>

#include "cli/terminal/line_fit.h"
#include "cli_runner.h"

namespace ombrix::testing {
namespace {

using namespace std::chrono_literals;

const std::map<std::string, std::string> kChinese = {{"LC_ALL", "zh_CN.UTF-8"}};

// The rows a terminal shows of `out`: split where the cursor goes back to a row's start, with
// the control sequences (erase line, cursor up) taken out.
std::vector<std::string> Rows(const std::string& out) {
  const std::string plain = std::regex_replace(out, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "\r");
  std::vector<std::string> rows;
  std::string row;
  for (const char c : plain) {
    if (c != '\r' && c != '\n') {
      row += c;
      continue;
    }
    if (!row.empty()) rows.push_back(row);
    row.clear();
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

// Waits at most 30 s until the child's stdout holds `text`.
bool WaitFor(ChildProcess& child, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (child.OutSoFar().find(text) == std::string::npos) {
    if (child.Ended() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// columns, --all, Chinese
class ProgressWidth : public CliTest, public ::testing::WithParamInterface<std::tuple<int, bool, bool>> {};

TEST_P(ProgressWidth, PercentAndStepStayAndTheLaterStepsFollowInOrder) {
  const auto [columns, all, chinese] = GetParam();
  ChildOptions options;
  options.args = {OMBRIX_UPDATE_BIN, "--simulate"};
  if (all) options.args.insert(options.args.end(), {"--sim-count", "2"});
  options.args.insert(options.args.end(), {"flash", "--yes", MakeImage("sample.dat").string()});
  if (all) options.args.push_back("--all");
  options.terminal = true;
  options.columns = static_cast<unsigned short>(columns);
  if (chinese) options.env = kChinese;
  const ChildResult run = RunChild(options);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  const std::regex progressRow(all ? "^sim-[12]  (\\[[#-]+\\] +)?\\d{1,3}%  (.*)$" : "^(\\[[#-]+\\] +)?\\d{1,3}%  (.*)$");
  const std::regex step(chinese ? "^(正在比较|比较|正在写入|写入|正在校验|校验|正在重启|正在等待手柄|等待|正在检查版本|手柄无应答|无应答)"
                                : "^(comparing|writing|verifying|restarting|waiting|checking the version|controller not "
                                  "answering|no answer)");
  // The steps after the programming pass, as the first controller's rows show them.
  const std::vector<std::string> later = chinese ? std::vector<std::string>{"校验", "重启", "等待", "检查版本"}
                                                 : std::vector<std::string>{"verifying", "restarting", "waiting", "checking the version"};
  std::vector<std::size_t> firstRow(later.size(), 0);
  std::size_t progressRows = 0;
  const std::vector<std::string> rows = Rows(run.out);
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const std::string& row = rows[index];
    std::smatch match;
    if (!std::regex_match(row, match, progressRow)) continue;
    ++progressRows;
    EXPECT_LT(cli::DisplayColumns(row), static_cast<std::size_t>(columns)) << row;
    EXPECT_TRUE(std::regex_search(match[2].str(), step)) << "no step in: " << row;
    if (all && !row.starts_with("sim-1")) continue;
    for (std::size_t k = 0; k < later.size(); ++k)
      if (firstRow[k] == 0 && match[2].str().find(later[k]) != std::string::npos) firstRow[k] = index;
  }
  EXPECT_GT(progressRows, 10U) << run.out;
  // One update draws every step; several are drawn ten times a second, which the short steps
  // may fall between: the wait (half a second at least) is always drawn.
  std::size_t previous = 0;
  for (std::size_t k = 0; k < later.size(); ++k) {
    if (!all || later[k] == later[2]) {
      EXPECT_NE(firstRow[k], 0U) << later[k] << " never shown:\n" << run.out;
    }
    if (firstRow[k] == 0) continue;
    EXPECT_LT(previous, firstRow[k]) << later[k] << " out of order:\n" << run.out;
    previous = firstRow[k];
  }
  // The end: the version now on the controller, or the tally of them all.
  if (all)
    EXPECT_TRUE(Contains(run.out, chinese ? "\n升级成功 2 个，升级失败 0 个，未升级 0 个。\n" : "\n2 updated, 0 failed, 0 not updated.\n"));
  else
    EXPECT_TRUE(Contains(run.out, chinese ? "\n已升级到 2.31\n" : "\nupdated to 2.31\n"));
}

INSTANTIATE_TEST_SUITE_P(Widths, ProgressWidth,
                         ::testing::Combine(::testing::Values(40, 60, 80, 120), ::testing::Bool(), ::testing::Bool()),
                         [](const auto& test) {
                           return std::to_string(std::get<0>(test.param)) + (std::get<1>(test.param) ? "_all" : "_one") +
                                  (std::get<2>(test.param) ? "_zh" : "_en");
                         });

// A record is printed over the status line (cleared first), which is drawn again below it: no
// old tally stays above a record, and no line ends with a status on it. The wait is counted.
TEST_F(CliTest, StationClearsItsStatusLineBeforeEachRecord) {
  ChildOptions options;
  options.args = {OMBRIX_UPDATE_BIN, "--simulate", "--sim-scenario", "arrivals", "--sim-count", "3", "flash", "--watch",
                  "--yes", MakeImage("sample.dat").string(), "--count", "3"};
  options.terminal = true;
  options.columns = 200;
  const ChildResult run = RunChild(options);
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::regex record("\\d\\d:\\d\\d:\\d\\d  sim-\\d  ");
  int records = 0;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), record); it != std::sregex_iterator(); ++it) {
    ++records;
    const auto at = static_cast<std::size_t>(it->position());
    EXPECT_EQ(run.out.substr(at >= 5 ? at - 5 : 0, 5), "\r\x1b[2K") << run.out.substr(at >= 80 ? at - 80 : 0, 160);
  }
  EXPECT_EQ(records, 3) << run.out;
  EXPECT_FALSE(std::regex_search(run.out, std::regex("in progress \\d[^\r\n\x1b]*\n"))) << run.out;
  EXPECT_EQ(run.out.find("probe 0"), std::string::npos);
  EXPECT_EQ(run.out.find("controller 0 of"), std::string::npos);
  EXPECT_TRUE(run.out.ends_with("Station stopped: 3 updated, 0 failed.\n")) << run.out;
}

bool EchoesLines(const termios& settings) { return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ICANON) != 0; }

// Keys typed during the update are not echoed into the line, and the terminal echoes again
// once it ends: at its normal end and after the second Ctrl-C.
TEST_F(CliTest, TypedKeysAreNotEchoedDuringAnUpdateAndTheTerminalIsPutBack) {
  const std::string image = MakeImage("sample.dat").string();
  for (const int interrupts : {0, 2}) {
    SCOPED_TRACE(interrupts);
    ChildOptions options;
    options.args = {OMBRIX_UPDATE_BIN, "--simulate", "flash", "--yes", image};
    options.terminal = true;
    options.echo = true;
    ChildProcess child(options);
    ASSERT_TRUE(WaitFor(child, "writing block")) << child.OutSoFar();
    const std::optional<termios> during = child.TerminalSettings();
    ASSERT_TRUE(during);
    EXPECT_FALSE(EchoesLines(*during));
    EXPECT_NE(during->c_lflag & ISIG, 0U);  // Ctrl-C still interrupts
    child.Type("typed-ahead");
    for (int i = 0; i < interrupts; ++i) {
      child.Signal(SIGINT);
      std::this_thread::sleep_for(50ms);
    }
    const ChildResult run = child.Wait(60s);
    EXPECT_EQ(run.exitCode, interrupts == 0 ? 0 : 1) << run.out << run.err;
    EXPECT_EQ(run.out.find("typed-ahead"), std::string::npos) << run.out;
    const std::optional<termios> after = child.TerminalSettings();
    ASSERT_TRUE(after);
    EXPECT_TRUE(EchoesLines(*after));
  }
}

}  // namespace
}  // namespace ombrix::testing
