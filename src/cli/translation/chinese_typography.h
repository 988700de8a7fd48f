#pragma once
// Chinese puts no space between its characters and takes full-width punctuation after them.
// Sentences made by putting a name into a translated text ("缺少 %s。" with 升级文件), and the
// skeleton the command line library builds its help with ("Usage:", "Excludes:"), are made to
// follow it here. Text without wide characters comes back unchanged.
#include <string>
#include <string_view>

namespace ombrix::cli {

// `text` without the single spaces that stand between two wide characters (CJK, full-width
// punctuation); every other space stays. UTF-8 in, UTF-8 out.
std::string WithoutSpacesBetweenWide(std::string_view text);

// `text` with each half-width colon that follows a wide character made full-width, and the one
// space after it dropped: "用法: ombrix-update" becomes "用法：ombrix-update".
std::string FullWidthColonsAfterWide(std::string_view text);

}  // namespace ombrix::cli
