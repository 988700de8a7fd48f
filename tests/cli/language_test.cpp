// ombrix-update in the user's language: one decision for the dialog's texts and the tool's own,
// the catalog found beside the program wherever it lies, and nothing a script reads changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "texts/localized_texts.h"
#include "update/outcome_texts.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;
using Environment = std::map<std::string, std::string>;

const Environment kChinese = {{"LC_ALL", "zh_CN.UTF-8"}};
const Environment kEnglish = {{"LC_ALL", "C"}};

// A declined flash shows the dialog's confirmation and then a sentence of the tool's own.
constexpr char kEnglishConfirmation[] = "Firmware Version:  2.31 and current is 2.30";
constexpr char kChineseConfirmation[] = "固件版本:  2.31 当前版本为 2.30";
constexpr char kEnglishNotConfirmed[] = "Not confirmed: there is no terminal to ask on.";
constexpr char kChineseNotConfirmed[] = "未确认：没有可供询问的终端。";

enum class Spoken { English, Chinese };

// Which language a declined flash spoke in, failing when its two kinds of text disagree.
Spoken LanguageOf(const ChildResult& run) {
  const std::string all = run.out + run.err;
  const bool chinese = all.find(kChineseConfirmation) != std::string::npos;
  const bool chineseOwn = all.find(kChineseNotConfirmed) != std::string::npos;
  EXPECT_EQ(chinese, chineseOwn) << "a mix of languages:\n" << all;
  EXPECT_TRUE(all.find(chinese ? kChineseConfirmation : kEnglishConfirmation) != std::string::npos) << all;
  EXPECT_TRUE(all.find(chineseOwn ? kChineseNotConfirmed : kEnglishNotConfirmed) != std::string::npos) << all;
  return chinese ? Spoken::Chinese : Spoken::English;
}

// gettext's rules, for both text sets at once.
TEST_F(CliTest, OneLanguageForTheDialogsTextsAndTheToolsOwn) {
  const std::string image = MakeImage("sample.dat").string();
  const std::vector<std::pair<Environment, Spoken>> cases = {
      {{{"LANG", "zh_CN.UTF-8"}}, Spoken::Chinese},
      {{{"LANG", "zh_CN"}}, Spoken::Chinese},
      {{{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Spoken::Chinese},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, Spoken::English},
      {{{"LANGUAGE", "zh_CN"}, {"LANG", "en_US.UTF-8"}}, Spoken::Chinese},     // the list comes first
      {{{"LANGUAGE", "fr:zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Spoken::Chinese},  // no fr: the next
      {{{"LANGUAGE", "en"}, {"LANG", "zh_CN.UTF-8"}}, Spoken::English},         // none in the list
      {{{"LANGUAGE", "C:zh_CN"}, {"LANG", "zh_CN.UTF-8"}}, Spoken::English},    // C ends the list
      {{{"LANGUAGE", "zh_CN"}, {"LC_ALL", "C"}}, Spoken::English},              // C ignores the list
      {{{"LANGUAGE", "zh_CN"}}, Spoken::English},                               // and so does no locale
      {{{"LANGUAGE", ""}, {"LANG", "zh_CN.UTF-8"}}, Spoken::Chinese},
      {{{"LANG", "zh_SG.UTF-8"}}, Spoken::Chinese},  // Simplified, as in the PRC
      {{{"LANG", "zh.UTF-8"}}, Spoken::Chinese},
      {{{"LANGUAGE", "fr:zh"}, {"LANG", "en_US.UTF-8"}}, Spoken::Chinese},
      {{{"LANG", "zh_TW.UTF-8"}}, Spoken::English},  // Traditional: no table yet
      {{{"LANG", "zh_HK"}}, Spoken::English},
      {{{"LANG", "zh_CNX"}}, Spoken::English},
  };
  for (const auto& [env, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(env));
    const ChildResult run = Update({"--simulate", "flash", image}, env);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(LanguageOf(run), expected);
  }
}

// The catalog is looked for beside the program (../share/locale), so a copy of the build runs
// in Chinese from any folder; without a catalog there, all of it is English, the dialog's
// texts too.
TEST_F(CliTest, TheCatalogIsFoundBesideTheProgramOrAllIsEnglish) {
  const std::string image = MakeImage("sample.dat").string();
  const std::filesystem::path built = OMBRIX_UPDATE_BIN;
  const std::filesystem::path catalog = built.parent_path() / ".." / "share" / "locale" / "zh_CN" / "LC_MESSAGES" /
                                        "ombrix-update.mo";
  ASSERT_TRUE(std::filesystem::exists(catalog)) << catalog;

  const std::filesystem::path alone = m_folder / "no catalog" / "bin";
  const std::filesystem::path installed = m_folder / "a prefix with spaces" / "bin";
  const std::filesystem::path installedCatalog = installed / ".." / "share" / "locale" / "zh_CN" / "LC_MESSAGES";
  for (const std::filesystem::path& folder : {alone, installed, installedCatalog})
    std::filesystem::create_directories(folder);
  std::filesystem::copy_file(built, alone / "ombrix-update");
  std::filesystem::copy_file(built, installed / "ombrix-update");
  std::filesystem::copy_file(catalog, installedCatalog / "ombrix-update.mo");

  const std::vector<std::pair<std::filesystem::path, Spoken>> cases = {
      {alone / "ombrix-update", Spoken::English},
      {installed / "ombrix-update", Spoken::Chinese},
  };
  for (const auto& [program, expected] : cases) {
    SCOPED_TRACE(program.string());
    ChildOptions options;
    options.args = {program.string(), "--simulate", "flash", image};
    options.env = {{"LANG", "zh_CN.UTF-8"}};
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(LanguageOf(run), expected);
  }
}

// What is left of `text` for the tool's own words: the core's texts (the dialog's, in either
// set, and the result lines it shares with the dialog), the plain progress lines' fields, and
// the test's folder are taken out.
std::string ToolsOwnWords(std::string text, const std::string& folder) {
  std::vector<std::string> foreign = {folder, kUpdateSuccessText, kUpdateErrorText, kFirmwareFileErrorText,
                                      "crc error", "writeFirmware error", "eraseFlash error"};
  for (int i = 0; i < kLocalizedTextCount; ++i) {
    foreign.emplace_back(LocalizedText(TextSet::Chinese, i));
    foreign.emplace_back(LocalizedText(TextSet::English, i));
  }
  for (std::string piece : foreign) {
    // As a summary line quotes them: without the blanks and line feeds around.
    piece.erase(0, piece.find_first_not_of(" \r\n"));
    piece.erase(piece.find_last_not_of(" \r\n") + 1);
    if (piece.empty()) continue;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
  }
  std::replace(text.begin(), text.end(), '\r', '\n');  // a bar redrawn in place: each drawing a line
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("progress ") != std::string::npos && line.find(" phase=") != std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

// An English sentence of the tool's own left untranslated: a line of two English words or
// more and nothing else (every Chinese line holds Chinese characters), or two English words in a
// row within a Chinese line. Names and stable words (sim-1, usb, e7a3:c3a7, success, --yes,
// KiB/s, the scenarios' names) stand alone or in lists in the Chinese texts.
::testing::AssertionResult NoEnglishSentence(const std::string& text) {
  static const std::regex kWord(R"((^|[^A-Za-z0-9])[A-Za-z]{2,}(?=[^A-Za-z0-9]|$))");
  static const std::regex kTwoInARow(R"((^|[^A-Za-z0-9_-])[A-Za-z]{2,} [a-z]{2,}([^A-Za-z0-9_-]|$))");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const auto words = std::distance(std::sregex_iterator(line.begin(), line.end(), kWord), std::sregex_iterator());
    if ((ascii && words >= 2) || std::regex_search(line, kTwoInARow))
      return ::testing::AssertionFailure() << "English in \"" << line << "\" of:\n" << text;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(CliTest, AChineseRunPrintsNoEnglishSentenceOfItsOwn) {
  const std::string image = MakeImage("sample.dat").string();
  const std::string folder = m_folder.string();
  struct Case {
    std::vector<std::string> args;
    bool terminal = false;
  };
  const std::vector<Case> cases = {
      {{"--help"}},
      {{"flash", "--help"}},
      {{"check", "--help"}},
      {{"--simulate", "flash", "--yes", image}},
      {{"--simulate", "flash", "--yes", image}, true},
      {{"--simulate", "--sim-scenario", "no-answer", "flash", "--yes", image}, true},
      {{"--simulate", "--sim-scenario", "absent", "flash", "--yes", image}},
      {{"--simulate", "--sim-count", "2", "flash", "--all", "--yes", image}},
      {{"--simulate", "--sim-count", "2", "flash", "--all", "--yes", image}, true},
      {{"--simulate", "--sim-count", "2", "--sim-scenario", "no-answer", "flash", "--all", "--yes", image}, true},
      {{"--simulate", "flash", "--device", "1-9", image}},
      {{"--simulate", "--sim-count", "2", "list"}},
      {{"--simulate", "--sim-count", "2", "check", "--all", image}},
      {{"info", image}},
      {{"info", folder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ChildOptions options;
    options.args = {OMBRIX_UPDATE_BIN};
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    options.env = kChinese;
    options.terminal = c.terminal;
    const ChildResult run = RunChild(options);
    EXPECT_NE(run.exitCode, -1);
    EXPECT_TRUE(NoEnglishSentence(ToolsOwnWords(run.out + run.err, folder)));
  }
}

// Scripts read the JSON: the same keys and values under both languages (the time taken aside).
TEST_F(CliTest, JsonIsTheSameInBothLanguages) {
  const std::string image = MakeImage("sample.dat").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--simulate", "--sim-count", "2", "list", "--json"},
      {"info", image, "--json"},
      {"--simulate", "check", image, "--json"},
      {"--simulate", "--sim-count", "2", "check", "--all", image, "--json"},
      {"--simulate", "flash", "--yes", image, "--json"},
      {"--simulate", "--sim-count", "2", "flash", "--all", "--yes", image, "--json"},
  };
  const auto timeless = [](json value) {
    if (value.is_array())
      for (json& entry : value)
        if (entry.is_object()) entry.erase("seconds");
    return value;
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ChildResult english = Update(args, kEnglish);
    const ChildResult chinese = Update(args, kChinese);
    EXPECT_EQ(chinese.exitCode, english.exitCode);
    const json fromEnglish = json::parse(english.out, nullptr, false);
    const json fromChinese = json::parse(chinese.out, nullptr, false);
    ASSERT_FALSE(fromEnglish.is_discarded()) << english.out << english.err;
    ASSERT_FALSE(fromChinese.is_discarded()) << chinese.out << chinese.err;
    EXPECT_EQ(timeless(fromChinese), timeless(fromEnglish));
  }
}

// The plain progress lines are read by scripts: the same fields, word for word, in Chinese.
TEST_F(CliTest, PlainProgressLinesKeepTheirFieldsInChinese) {
  const std::string image = MakeImage("sample.dat").string();
  const auto progressLines = [](const std::string& out) {
    std::istringstream lines(out);
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);)
      // The figures of time (speed, time left, probes while it restarts) differ from run to run.
      if (line.starts_with("progress ") && line.find("phase=waiting") == std::string::npos)
        kept.push_back(std::regex_replace(line, std::regex(R"( speed=\S+ left=\S+)"), ""));
    return kept;
  };
  const ChildResult english = Update({"--simulate", "flash", "--yes", image}, kEnglish);
  const ChildResult chinese = Update({"--simulate", "flash", "--yes", image}, kChinese);
  ASSERT_EQ(english.exitCode, 0) << english.err;
  ASSERT_EQ(chinese.exitCode, 0) << chinese.err;
  EXPECT_FALSE(progressLines(english.out).empty());
  EXPECT_EQ(progressLines(chinese.out), progressLines(english.out));
  EXPECT_TRUE(Contains(chinese.out, "共 16 个块，重写了其中 3 个"));
}

}  // namespace
}  // namespace ombrix::testing
