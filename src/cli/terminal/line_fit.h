#pragma once
// A line redrawn in place must stay on one row of the terminal: were it to wrap, the carriage
// return (and the cursor moves of several lines) would go back over the wrong row and leave
// garbage behind. Lines are UTF-8; a wide character (CJK, full-width forms) takes two columns.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix::cli {

// The columns `line` takes on a terminal.
std::size_t DisplayColumns(std::string_view line);

// `line` cut so that it takes fewer than `columns` columns (the last column is left free: some
// terminals wrap as soon as it is written). Whole characters only. `line` unchanged when
// `columns` is nullopt (not a terminal, or its size unknown).
std::string FitToColumns(std::string_view line, std::optional<std::size_t> columns);

}  // namespace ombrix::cli
