#pragma once
// The interface language. The dialog takes the Chinese texts for exactly one language,
// Chinese (PRC): on Linux that is a message locale of zh_CN (cli/linux/language.cpp); on
// Windows the user's interface language, asked as the dialog asks it (cli/win32/language.cpp).
#include "texts/localized_texts.h"

namespace ombrix::cli {

// The set the environment selects. On Linux: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty decides (the order the C library uses for messages); "zh_CN" at its start gives
// the Chinese set, anything else (zh_TW, C, unset) the English one.
TextSet TextSetFromEnvironment();

}  // namespace ombrix::cli
