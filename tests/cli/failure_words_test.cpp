// After a failure every way of running ombrix-update says, in the user's language and on stderr,
// what happened, the controller's state and the next step; stdout still ends with the fixed
// result text scripts read, and --json's "text" keeps it too.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

const std::map<std::string, std::string> kChinese = {{"LANG", "zh_CN.UTF-8"}};

struct ScenarioCase {
  const char* scenario;
  const char* result;  // the last line of stdout under --quiet
  std::vector<std::string> english;
  std::vector<std::string> chinese;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(CliTest, AFailedFlashSaysWhatHappenedTheStateAndWhatToDo) {
  const std::string image = MakeImage("sample.dat").string();
  const std::vector<ScenarioCase> cases = {
      {"old-version", " update error :e6 -- e7 \n", {"reporting version 2.30, not the image's 2.31"}, {"手柄重启后报告的版本为 2.30，而不是升级文件的 2.31"}},
      {"refused-piece", " update error  \n", {"block at 0x002000 could not be written", "run the same update again"},
       {"无法写入地址 0x002000 处的块", "重新执行同一升级"}},
      {"never-back", " update error  \n", {"did not come back", "check the cable"}, {"未能按时", "USB 线"}},
  };
  for (const ScenarioCase& c : cases) {
    for (const bool chinese : {false, true}) {
      SCOPED_TRACE(std::string(c.scenario) + (chinese ? " zh" : " en"));
      const ChildResult run = Update({"--simulate", "--sim-scenario", c.scenario, "flash", "--yes", "--quiet", image},
                                     chinese ? kChinese : std::map<std::string, std::string>{});
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      // The fixed result is stdout's last line in either language; the rest is on stderr.
      EXPECT_TRUE(EndsWith(run.out, c.result)) << run.out;
      if (chinese) {
        EXPECT_TRUE(Contains(run.err, "升级失败"));
      }
      for (const char* opening : chinese ? std::vector<const char*>{"发生了什么：", "\n手柄状态：", "\n下一步："}
                                         : std::vector<const char*>{"What happened: ", "\nController: ", "\nNext: "})
        EXPECT_TRUE(Contains(run.err, opening));
      for (const std::string& part : chinese ? c.chinese : c.english) EXPECT_TRUE(Contains(run.err, part));
    }
  }
  // -v adds the report's figures behind the words.
  const ChildResult verbose = Update({"--simulate", "--sim-scenario", "refused-piece", "flash", "--yes", "-v", image});
  EXPECT_TRUE(Contains(verbose.err, "report: outcome block-failed, step writing, block 0x002000, 0 of 16 blocks rewritten"));
  EXPECT_TRUE(Contains(verbose.err, "commands failed"));
  // A success says nothing more.
  const ChildResult success = Update({"--simulate", "flash", "--yes", "--quiet", image});
  EXPECT_EQ(success.out, " update success \n");
  EXPECT_EQ(success.err, "");
}

TEST_F(CliTest, EachControllerOfAllAndOfTheStationHasItsWords) {
  const std::string image = MakeImage("sample.dat").string();
  const ChildResult all =
      Update({"--simulate", "--sim-count", "2", "--sim-scenario", "old-version", "flash", "--all", "--yes", image});
  EXPECT_EQ(all.exitCode, 1) << all.out << all.err;
  EXPECT_TRUE(Contains(all.err, "sim-1:\nWhat happened: The controller came back"));
  EXPECT_EQ(all.err.find("sim-2:"), std::string::npos) << "sim-2 succeeded:\n" << all.err;

  // The station's lines in Chinese: the outcome's meaning, not its JSON word, and the words.
  const ChildResult station = Update(
      {"--simulate", "--sim-scenario", "old-version", "flash", "--watch", "--count", "1", "--yes", image}, kChinese);
  EXPECT_EQ(station.exitCode, 1) << station.out << station.err;
  EXPECT_TRUE(Contains(station.out, "sim-1  升级失败：版本不符（2.30 → 2.31）  2.30 -> 2.30"));
  EXPECT_EQ(station.out.find("version-mismatch"), std::string::npos) << station.out;
  EXPECT_TRUE(Contains(station.out, "sim-1:\n发生了什么：手柄重启后报告的版本为 2.30"));

  // Its records keep the words scripts read, and the fixed text.
  const ChildResult records = Update(
      {"--simulate", "--sim-scenario", "old-version", "flash", "--watch", "--count", "1", "--yes", "--json", image},
      kChinese);
  const nlohmann::json record = nlohmann::json::parse(records.out.substr(0, records.out.find('\n')));
  EXPECT_EQ(record["outcome"], "version-mismatch");
  EXPECT_EQ(record["text"], " update error :e6 -- e7 \n");
  EXPECT_TRUE(Contains(records.err, "下一步："));
}

TEST_F(CliTest, WithNoControllerFlashAndCheckExplainBootMode) {
  const std::string image = MakeImage("sample.dat").string();
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"flash", "--yes", image}, std::vector<std::string>{"flash", "--yes", "--quiet", image},
        std::vector<std::string>{"flash", "--all", "--yes", image}, std::vector<std::string>{"check", image}}) {
    SCOPED_TRACE(::testing::PrintToString(command));
    std::vector<std::string> args = {"--simulate", "--sim-scenario", "absent"};
    args.insert(args.end(), command.begin(), command.end());
    const ChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, 3);
    // The dialog's box is the dialog's; here the advice stands in its place.
    EXPECT_EQ(run.out, "");
    for (const char* part : {"Put the controller in boot mode (its maker tells how)", "e7a3:c3a7", "e7a3:c3b2", "lsusb",
                             "Device Manager"})
      EXPECT_TRUE(Contains(run.err, part));
    EXPECT_TRUE(Contains(run.err, "ombrix-update list shows each controller"));
  }
  const ChildResult chinese = Update({"--simulate", "--sim-scenario", "absent", "check", image}, kChinese);
  EXPECT_TRUE(Contains(chinese.err, "请让手柄进入 BOOT 模式（方法请参阅手柄厂商的说明）"));
  EXPECT_TRUE(Contains(chinese.err, "ombrix-update list 会列出"));
}

TEST_F(CliTest, AnotherProductsImageSaysWhoseItIsAndWhatToGet) {
  const std::string other = MakeImage("other.dat", {"--product-id", "1234"}).string();
  for (const char* command : {"flash", "check"}) {
    std::vector<std::string> args = {"--simulate", command, other};
    if (std::string(command) == "flash") args.insert(args.begin() + 2, "--yes");
    const ChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Contains(run.err, "The image is for product 1234, and this controller reports c3be")) << command;
    EXPECT_TRUE(Contains(run.err, "Next: Get the image made for this controller from its maker.")) << command;
  }
}

}  // namespace
}  // namespace ombrix::testing
