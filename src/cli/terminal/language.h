#pragma once
// The interface language on Linux. The dialog takes the Chinese texts for exactly one
// language, Chinese (PRC); here that is a message locale of zh_CN.
#include "texts/localized_texts.h"

namespace ombrix::cli {

// The set the environment selects: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty decides (the order the C library uses for messages); "zh_CN" at its start gives
// the Chinese set, anything else (zh_TW, C, unset) the English one.
TextSet TextSetFromEnvironment();

}  // namespace ombrix::cli
