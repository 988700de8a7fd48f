// The library's help and sentences made to follow Chinese typography, and the help's rows
// padded by the columns a name takes.
#include <gtest/gtest.h>

#include "cli/terminal/line_fit.h"
#include "cli/translation/chinese_typography.h"
#include "cli/translation/help_layout.h"

namespace ombrix::cli {
namespace {

TEST(ChineseTypography, SpacesAndColonsBesideChineseOnly) {
  const struct {
    const char* text;
    const char* tightened;
    const char* colons;
  } cases[] = {
      {"缺少 升级文件。", "缺少升级文件。", "缺少 升级文件。"},
      {"缺少 --wait。", "缺少 --wait。", "缺少 --wait。"},            // Chinese beside ASCII keeps its space
      {"参数： 升级文件", "参数：升级文件", "参数： 升级文件"},  // full-width punctuation is wide
      {"用法: ombrix-update", "用法: ombrix-update", "用法：ombrix-update"},
      {"互斥:--all", "互斥:--all", "互斥：--all"},
      {"--wait: 9999", "--wait: 9999", "--wait: 9999"},                   // English stays as it is
      {"Usage: a b", "Usage: a b", "Usage: a b"},
      {"中  文", "中  文", "中  文"},  // a single space only: two are a layout's
      {"末尾:", "末尾:", "末尾："},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithoutSpacesBetweenWide(c.text), c.tightened) << c.text;
    EXPECT_EQ(FullWidthColonsAfterWide(c.text), c.colons) << c.text;
  }
}

TEST(HelpLayout, RowsArePaddedToTheColumnByDisplayWidth) {
  for (const std::string name : {"--trace 文件", "--trace FILE", "-v,--verbose", "--replay 跟踪文件"}) {
    const std::string row = HelpRow(name, "说明", 30);
    EXPECT_EQ(DisplayColumns(row.substr(0, row.find("说明"))), 30u) << row;
  }
  EXPECT_EQ(HelpRow("--sim-count 数量：整数，取值范围 1 至 32", "说明", 30),
            "  --sim-count 数量：整数，取值范围 1 至 32\n" + std::string(30, ' ') + "说明\n");
  EXPECT_EQ(HelpRow("--json", "one\ntwo", 10), "  --json  one\n          two\n");
  EXPECT_EQ(HelpRow("--json", "", 10), "  --json\n");
}

}  // namespace
}  // namespace ombrix::cli
