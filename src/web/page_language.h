#pragma once
// The page's text set: the Chinese one for any navigator.language in Chinese whose script is
// Simplified or unstated (zh, zh-Hans, zh-CN, zh-SG, zh-Hans-CN, in any letter case); zh-TW,
// zh-HK, zh-MO, zh-Hant and everything else give the English set.
#include <string_view>

#include "texts/localized_texts.h"

namespace ombrix::web {

TextSet TextSetForLanguageTag(std::string_view tag);

}  // namespace ombrix::web
