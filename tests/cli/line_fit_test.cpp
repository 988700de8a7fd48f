// Lines redrawn in place are cut to the terminal's width by the columns they take on it.
#include <gtest/gtest.h>

#include "cli/terminal/line_fit.h"

namespace ombrix::cli {
namespace {

TEST(LineFit, CutsWholeCharactersToLeaveTheLastColumnFree) {
  struct Case {
    const char* line;
    std::optional<std::size_t> columns;
    const char* fitted;
  };
  const Case cases[] = {
      {"[####------]  40%  writing block 5/16", std::nullopt, "[####------]  40%  writing block 5/16"},
      {"sim-1  writing", 80, "sim-1  writing"},
      {"sim-1  writing", 8, "sim-1  "},
      {"sim-1  writing", 1, ""},
      {"sim-1  writing", 0, ""},
      // Two columns each: an odd room leaves a column blank rather than half a character.
      {"写入块 5/16", 6, "写入"},
      {"写入块 5/16", 7, "写入块"},
      {"a\xc3\xa9z", 3, "a\xc3\xa9"},  // é: two bytes, one column
      {"a\xe5\x9bz", 3, "a\xe5\x9b"},  // a character cut short: one column, as its U+FFFD
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string fitted = FitToColumns(c.line, c.columns);
    EXPECT_EQ(fitted, c.fitted);
    if (c.columns && *c.columns > 0) {
      EXPECT_LT(DisplayColumns(fitted), *c.columns);
    }
  }
}

}  // namespace
}  // namespace ombrix::cli
