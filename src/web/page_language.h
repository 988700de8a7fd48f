#pragma once
// The page's text set. The dialog takes the Chinese texts for exactly one interface language,
// Chinese (PRC); in the browser that is a navigator.language of "zh-CN" (or its long form
// "zh-Hans-CN"), in any letter case. zh-TW, zh-HK, a bare "zh" and everything else give the
// English set.
#include <string_view>

#include "texts/localized_texts.h"

namespace ombrix::web {

TextSet TextSetForLanguageTag(std::string_view tag);

}  // namespace ombrix::web
