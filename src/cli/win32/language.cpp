// The text set on Windows: Chinese for a Chinese (PRC) interface language, as the dialog decides.
#include "cli/terminal/language.h"

#include <windows.h>

namespace ombrix::cli {

// As the dialog decides: the user's interface language, Chinese (PRC) or not.
TextSet TextSetFromEnvironment() { return TextSetForLanguage(::GetUserDefaultUILanguage()); }

}  // namespace ombrix::cli
