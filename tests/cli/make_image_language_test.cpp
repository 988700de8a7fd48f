// ombrix-make-image in the user's language, as ombrix-update speaks it: every refusal names the
// argument it is about, its own messages come from the catalog, and its Chinese --help is laid
// out by the columns a character takes. Exit codes are the same in both languages.
#include <gtest/gtest.h>

#include <fstream>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

const std::map<std::string, std::string> kChinese = {{"LC_ALL", "zh_CN.UTF-8"}};
const std::map<std::string, std::string> kEnglish = {{"LC_ALL", "C"}};

class MakeImageLanguage : public CliTest {
 protected:
  ChildResult Make(std::vector<std::string> args, const std::map<std::string, std::string>& env) {
    ChildOptions options;
    options.args = {OMBRIX_MAKE_IMAGE_BIN};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = env;
    return RunChild(options);
  }
  std::string Path(const std::string& name) const { return (m_folder / name).string(); }
};

TEST_F(MakeImageLanguage, EveryRunSaysItInTheUsersLanguage) {
  const std::string image = Path("fw.dat");
  const std::string manifest = Path("manifest.json");
  std::ofstream(Path("cut.dat"), std::ios::binary) << std::string(100, 'x');
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* english;
    const char* chinese;
  } cases[] = {
      {{}, 2, "--output or --add is required", "缺少 --output 或 --add。"},
      {{"-o", image, "extra"}, 2, "not expected: extra", "多余的参数：extra。"},
      {{"-o", image, "--image-version", "2.3.1"}, 2, "--image-version: 2.3.1 is not a version: give one such as 2.31",
       "--image-version：2.3.1 不是版本号，请给出 2.31 这样的版本号（最大 655.35）。"},
      {{"-o", image, "--product-id", "xyz"}, 2, "--product-id: xyz is not a product id",
       "--product-id：xyz 不是产品 ID，请给出 1 至 8 位十六进制数字，如 c3be。"},
      {{"-o", image, "--beta", "70000"}, 2, "--beta: Value 70000 not in range 0 to 65535",
       "--beta：70000 不在 0 至 65535 的范围内。"},
      {{"-o", image, "--size", "big"}, 2, "--size: Value big not in range 0 to 16777216",
       "--size：big 不是整数，请给出 0 至 16777216 之间的整数。"},
      {{"-o", ""}, 2, "--output: an empty value", "--output：不能为空"},
      {{"-o", image, "--notes", "n"}, 2, "--notes requires --manifest", "--notes 只能与 --manifest 一起使用。"},
      {{"-o", image, "--add", image, "--manifest", manifest}, 2, "--output excludes --add",
       "--output 不能与 --add 同时使用。"},
      {{"-o", manifest, "--manifest", manifest}, 2, "is the same file as the manifest (--manifest)",
       "ombrix-make-image：升级文件（--output）"},
      {{"-o", Path("no folder/fw.dat")}, 1, "cannot be written (", "，请确认所在文件夹存在且有写入权限，然后重新运行。"},
      {{"--add", Path("cut.dat"), "--manifest", manifest}, 1,
       "is not a complete image: its header announces", "不是完整的升级文件：文件头标明固件大小为"},
      {{"-o", image}, 0, "fw.dat: version 2.31, 65536 bytes, product id c3be",
       "fw.dat：版本 2.31，固件大小 65536 字节，产品 ID c3be"},
      // The English run comes first and adds the entry, the Chinese one replaces it.
      {{"-o", image, "--manifest", manifest}, 0, "manifest.json: added the entry for fw.dat",
       "manifest.json：已替换 fw.dat 的条目"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ChildResult english = Make(c.args, kEnglish);
    const ChildResult chinese = Make(c.args, kChinese);
    EXPECT_EQ(english.exitCode, c.exitCode) << english.err;
    EXPECT_EQ(chinese.exitCode, c.exitCode) << chinese.err;
    EXPECT_TRUE(Contains(english.out + english.err, c.english));
    EXPECT_TRUE(Contains(chinese.out + chinese.err, c.chinese));
    EXPECT_FALSE(Contains(chinese.err, "命令行参数有误")) << "a sentence of the library that is not in the table";
  }
}

// The options' column starts at the same place on a terminal whatever the characters before
// it; placeholders and headings are Chinese, with full-width colons; option names stay.
TEST_F(MakeImageLanguage, TheChineseHelpIsLaidOutByDisplayWidth) {
  const ChildResult help = Make({"--help"}, kChinese);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(Contains(help.out, "用法：ombrix-make-image [选项]\n"));
  EXPECT_TRUE(Contains(help.out, "\n选项：\n"));
  // "  --image-version 版本=2.31" takes 27 columns and 31 bytes: 3 spaces to the column at 30.
  EXPECT_TRUE(Contains(help.out, "\n  --image-version 版本=2.31   版本，如 2.31\n"));
  EXPECT_TRUE(Contains(help.out, "\n  --manifest 路径             同时把"));
  EXPECT_TRUE(Contains(help.out, "  --add 升级文件 依赖：--manifest 互斥：--output\n"));
  for (const char* english : {"TEXT", "UINT", "INT", "PATH", "Options", "Usage"})
    EXPECT_FALSE(Contains(help.out, english)) << english;
  const ChildResult englishHelp = Make({"--help"}, kEnglish);
  EXPECT_TRUE(Contains(englishHelp.out, "  --image-version VERSION=2.31"));
}

// ombrix-update names a command it does not have, and lists those it has, in both languages.
TEST_F(CliTest, AnUnknownCommandIsNamedWithTheCommandsThereAre) {
  const struct {
    std::vector<std::string> args;
    const char* english;
    const char* chinese;
  } cases[] = {
      {{"bogus"}, "bogus is not a command: give one of list, info, check, flash.\n",
       "没有 bogus 这个命令，请指定 list、info、check、flash 之一。\n"},
      {{"--simulate", "--sim-count", "2", "flsh", "--yes"}, "flsh is not a command: give one of list,",
       "没有 flsh 这个命令，请指定 list、"},
      {{}, "A command is required: give one of list, info, check, flash.\n",
       "缺少命令，请指定 list、info、check、flash 之一。\n"},
      {{"--simulate"}, "A command is required: give one of list,", "缺少命令，请指定 list、"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ChildResult english = Update(c.args, kEnglish);
    const ChildResult chinese = Update(c.args, kChinese);
    EXPECT_EQ(english.exitCode, 2);
    EXPECT_EQ(chinese.exitCode, 2);
    EXPECT_TRUE(Contains(english.err, c.english));
    EXPECT_TRUE(Contains(english.err, "Run with --help for more information."));
    EXPECT_TRUE(Contains(chinese.err, c.chinese));
  }
}

}  // namespace
}  // namespace ombrix::testing
