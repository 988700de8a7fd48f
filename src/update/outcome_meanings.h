#pragma once
// What the worker's fixed results mean, in words a reader of either language understands. The
// fixed results themselves (" update success ", " update error :e6 -- e7 ") stay as the product
// has always shown them, in English, in every language; a Chinese run of ombrix-update and the
// page say beside them what they mean. And why a controller was not updated, for human lines
// that must not show the JSON's words. One table for both front ends.
#include <cstdint>
#include <string>

#include "texts/localized_texts.h"
#include "update/update_outcome.h"

namespace ombrix {

// A version value in decimal: "2.31", "2.31 beta 2" (Chinese: "2.31 测试版 2").
std::string VersionInWords(std::uint32_t value, TextSet set);

// "升级成功", "升级失败：版本不符（2.30 → 2.31）" (versions in decimal); empty for NoController.
std::string OutcomeMeaning(const UpdateOutcome& outcome, TextSet set);

// Why the pre-flight check stopped: "the image is for another product"; empty for Started
// and Passed.
std::string PreflightMeaning(PreflightOutcomeKind kind, TextSet set);
// The same as a controller's line says it: "not updated: the image is for another product".
std::string NotUpdatedMeaning(PreflightOutcomeKind kind, TextSet set);

}  // namespace ombrix
