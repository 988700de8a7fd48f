// A Chinese run of every way ombrix-update can fail says it all in Chinese: no English
// sentence of the command line library, of the manifest reader or of the tool itself. The
// worker's fixed results (" update success ", " update error :e6 -- e7", the refusal of another
// product's image) are the product's and stay, with their meaning in Chinese beside them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "cli_runner.h"
#include "update/outcome_texts.h"

namespace ombrix::testing {
namespace {

const std::map<std::string, std::string> kChinese = {{"LC_ALL", "zh_CN.UTF-8"}};

// Three English words in a row, outside a command (--help), a path or a JSON word.
const std::regex kEnglishSentence(R"((^|[^\w./-])[A-Za-z][a-z']+( [A-Za-z][a-z']*){2,}($|[^\w/-]))");

// What is left of a run's output once the product's fixed English results are taken out.
std::string WithoutFixedResults(std::string text) {
  for (const std::regex& fixed : {std::regex(R"( update (success|error)[^\n]*)"), std::regex("Initialization error"),
                                  std::regex("firmware file error"), std::regex("The firmware is not supported")})
    text = std::regex_replace(text, fixed, "");
  return text;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(CliTest, AChineseRunOfEveryErrorPathPrintsNoEnglishSentence) {
  const std::string image = MakeImage("fw.dat").string();
  const std::string partial = MakeImage("partial.dat", {"--size", "10000"}).string();
  const std::string other = MakeImage("other.dat", {"--product-id", "1234"}).string();
  std::filesystem::resize_file(partial, 2000);
  WriteFile(m_folder / "short.dat", "0123");
  WriteFile(m_folder / "broken.json", "{\"firmware\": [");
  WriteFile(m_folder / "outside.json",
            R"({"firmware": [{"productId": "c3be", "version": "2.31", "file": "../fw.dat", "sha256": ")" +
                std::string(64, '0') + "\"}]}");
  WriteFile(m_folder / "tampered.json",
            R"({"firmware": [{"productId": "c3be", "version": "2.31", "file": "fw.dat", "sha256": ")" +
                std::string(64, '0') + "\"}]}");
  const std::string missing = (m_folder / "missing.dat").string();
  const std::string folder = m_folder.string();
  const std::vector<std::vector<std::string>> cases = {
      {},                                                              // no command
      {"bogus"},                                                       // no such command
      {"info"},                                                        // IMAGE missing
      {"info", image, "extra"},                                        // one argument too many
      {"flash", "--wait", "abc", image},                               // not a number
      {"flash", "--wait", "9999", image},                              // out of range
      {"flash", "--wait"},                                             // no value
      {"flash", "--all", "--device", "1-1", image},                    // excluded
      {"--sim-scenario", "absent", "list"},                            // needs --simulate
      {"--simulate", "--sim-scenario", "nonsense", "list"},            // not a scenario
      {"--simulate", "--sim-count", "99", "list"},                     // out of range
      {"info", missing},                                               // cannot be opened
      {"info", folder},                                                // a folder
      {"info", (m_folder / "short.dat").string()},                     // shorter than a header
      {"--simulate", "flash", "--yes", partial},                       // incomplete
      {"--simulate", "flash", "--yes", other},                         // another product
      {"--simulate", "flash", "--yes", "--all", other},                // not updated: another product
      {"--simulate", "flash", image},                                  // no terminal to confirm on
      {"--simulate", "--sim-scenario", "absent", "list"},              // no controller
      {"--simulate", "--sim-scenario", "absent", "flash", "--yes", image},
      {"--simulate", "flash", "--yes", "--device", "9-9", image},      // not at that location
      {"--simulate", "--sim-scenario", "never-back", "flash", "--yes", image},
      {"--simulate", "check", "--manifest", (m_folder / "missing.json").string()},
      {"--simulate", "check", "--manifest", (m_folder / "broken.json").string()},
      {"--simulate", "check", "--manifest", (m_folder / "outside.json").string()},
      {"--simulate", "flash", "--yes", "--manifest", (m_folder / "tampered.json").string()},
  };
  for (const std::vector<std::string>& args : cases) {
    const ChildResult run = Update(args, kChinese);
    SCOPED_TRACE(::testing::PrintToString(args) + "\n" + run.out + run.err);
    EXPECT_NE(run.exitCode, 0);
    std::smatch english;
    const std::string said = WithoutFixedResults(run.out + run.err);
    EXPECT_FALSE(std::regex_search(said, english, kEnglishSentence)) << "English: " << english.str();
    EXPECT_TRUE(std::regex_search(said, std::regex("[\xe4-\xe9][\x80-\xbf][\x80-\xbf]"))) << "no Chinese at all";
  }
}

// Every refusal of the command line names the argument it is about, in Chinese as in English;
// lists are joined as each language joins them.
TEST_F(CliTest, EveryBadArgumentIsNamedInEitherLanguage) {
  const std::string image = MakeImage("fw.dat").string();
  const struct {
    std::vector<std::string> args;
    const char* english;
    const char* chinese;
  } cases[] = {
      {{"info"}, "IMAGE is required", "缺少升级文件。"},
      {{"check"}, "IMAGE or --manifest is required", "缺少升级文件或 --manifest。"},
      {{"info", image, "extra"}, "not expected: extra", "多余的参数：extra。"},
      {{"list", "--bogus", "more"}, "not expected: more --bogus", "多余的参数：--bogus、more。"},
      {{"info", ""}, "IMAGE: an empty value", "升级文件：不能为空"},
      {{"flash", "--wait", "9999", image}, "--wait: Value 9999 not in range 0 to 3600", "--wait：9999 不在 0 至 3600 的范围内。"},
      {{"flash", "--wait"}, "--wait: 1 required", "--wait 后面需要给出一个值。"},
      {{"--simulate", "--sim-count", "abc", "list"}, "--sim-count: Value abc not in range 1 to 32",
       "--sim-count：abc 不是整数，请给出 1 至 32 之间的整数。"},
      {{"--simulate", "list", "--json=5"}, "--json: it is a flag and takes no value (=5)", "--json：这是开关选项，不能带值（=5）。"},
      {{"--simulate", "--verbose=on2", "list"}, "--verbose: it is a flag and takes no value (=on2)",
       "--verbose：这是开关选项，不能带值（=on2）。"},
      {{"flash", "--all", "--device", "1-1", image}, "--device excludes --all", "--device 不能与 --all 同时使用。"},
      {{"--sim-scenario", "absent", "list"}, "--sim-scenario requires --simulate", "--sim-scenario 只能与 --simulate 一起使用。"},
      {{"--simulate", "--sim-scenario", "nonsense", "list"}, "one of ready, absent, late,", "取值只能是 ready、absent、late、"},
      {{"--simulate", "--sim-count", "3", "flash", "--yes", "--device", "9-9", image},
       "Attached: sim-1, sim-2, sim-3.", "已连接：sim-1、sim-2、sim-3。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ChildResult english = Update(c.args, {{"LC_ALL", "C"}});
    const ChildResult chinese = Update(c.args, kChinese);
    EXPECT_NE(chinese.exitCode, 0);
    EXPECT_EQ(chinese.exitCode, english.exitCode);
    EXPECT_TRUE(Contains(english.err, c.english)) << english.err;
    EXPECT_TRUE(Contains(chinese.err, c.chinese)) << chinese.err;
    EXPECT_FALSE(Contains(chinese.err, "命令行参数有误")) << "a sentence of the library that is not in the table";
  }
}

// A flag takes a value only where the library gives it a meaning: off (false, no, 0) or on.
TEST_F(CliTest, AFlagTakesOnlyTheValuesThatSwitchIt) {
  for (const char* off : {"--json=false", "--json=no", "--json=0"}) {
    const ChildResult run = Update({"--simulate", "list", off});
    EXPECT_EQ(run.exitCode, 0) << off << run.err;
    EXPECT_FALSE(Contains(run.out, "\"location\"")) << off;
  }
  const ChildResult on = Update({"--simulate", "list", "--json=true"});
  EXPECT_EQ(on.exitCode, 0);
  EXPECT_TRUE(Contains(on.out, "\"location\": \"sim-1\""));
}

// Beside the fixed results, their meaning; the fixed text and the JSON stay as they are.
TEST_F(CliTest, AChineseRunSaysWhatTheFixedResultsMean) {
  const std::string image = MakeImage("fw.dat").string();
  const ChildResult success = Update({"--simulate", "flash", "--yes", image}, kChinese);
  EXPECT_EQ(success.exitCode, 0);
  EXPECT_TRUE(Contains(success.out, std::string(kUpdateSuccessText) + "升级成功\n"));
  const ChildResult mismatch = Update({"--simulate", "--sim-scenario", "old-version", "flash", "--yes", image}, kChinese);
  EXPECT_TRUE(Contains(mismatch.out, " update error :e6 -- e7 \n升级失败：版本不符（2.30 → 2.31）\n"));
  const ChildResult several = Update({"--simulate", "--sim-count", "2", "flash", "--all", "--yes", image}, kChinese);
  EXPECT_TRUE(Contains(several.out, "sim-1  升级成功  2.30 -> 2.31"));
  const ChildResult json = Update({"--simulate", "flash", "--yes", "--json", image}, kChinese);
  EXPECT_TRUE(Contains(json.out, "\"outcome\": \"success\""));
  EXPECT_TRUE(Contains(json.out, "\"text\": \" update success \\n\""));
}

}  // namespace
}  // namespace ombrix::testing
