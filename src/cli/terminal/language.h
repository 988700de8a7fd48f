#pragma once
// The interface language. The dialog takes the Chinese texts for exactly one language,
// Chinese (PRC): on Linux that is a message locale of zh_CN (cli/linux/system_facts.cpp); on
// Windows the user's interface language, asked as the dialog asks it (cli/win32/system_facts.cpp).
// The same decision picks the catalog of the tool's own texts (translation/translate.h), so
// both speak one language.
#include "texts/localized_texts.h"

namespace ombrix::cli {

// The set the environment selects. On Linux by gettext's rules. The message locale is the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; "C", "POSIX" or none of them gives
// English. Otherwise LANGUAGE, when set, is a list of languages in order of preference: the
// first entry we have texts for wins (zh_CN, with or without .codeset or @modifier), an entry
// "C" ends the search in English, others (en, fr, zh_TW) are passed over as gettext passes
// over languages without a catalog. Without LANGUAGE the message locale itself decides the
// same way: "zh_CN.UTF-8" gives the Chinese set, anything else (zh_TW, en_US) the English one.
TextSet TextSetFromEnvironment();

}  // namespace ombrix::cli
