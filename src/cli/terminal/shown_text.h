#pragma once
// A text from outside (a file name, a --device value) as a line for a person shows it: valid
// UTF-8, and every control character written out as an escape, C0 and DEL as \xHH, C1 as
// \u0080..\u009f, so that no name can drive the terminal. Everything else, backslashes
// included, stands as it is.
#include <string>
#include <string_view>

namespace ombrix::cli {

std::string ShownText(std::string_view text);

}  // namespace ombrix::cli
