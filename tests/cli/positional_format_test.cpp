// Translations that put the figures in another order, printed without the C library's help
// (Windows has none): each argument read with its own type, wherever it stands.
#include <gtest/gtest.h>

#include <cstdarg>

#include "cli/translation/positional_format.h"

namespace ombrix::cli {
namespace {

std::string Format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = FormatPositional(format, args);
  va_end(args);
  return text;
}

TEST(PositionalFormat, TakesEachArgumentWithItsTypeWhereverItStands) {
  EXPECT_EQ(Format("%2$u of %1$s", "sim-1", 5u), "5 of sim-1");
  EXPECT_EQ(Format("%2$u 块中有 %1$zu 块不同（需重写 %3$llu 字节）", std::size_t{3}, 16u, 12288ULL),
            "16 块中有 3 块不同（需重写 12288 字节）");
  EXPECT_EQ(Format("%2$u 块中重写了 %1$u 块，用时 %3$.1f 秒", 3u, 16u, 2.56), "16 块中重写了 3 块，用时 2.6 秒");
  EXPECT_EQ(Format("100%% %1$s, %1$s", "again"), "100% again, again");
  EXPECT_EQ(Format("block %4u at 0x%06x", 7u, 0x7000u), "block    7 at 0x007000");  // no positions: in order
}

}  // namespace
}  // namespace ombrix::cli
