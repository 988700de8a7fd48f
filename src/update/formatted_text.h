#pragma once
// printf-style formatting of the product's fixed texts into a string of exactly the right size.
// Internal to the update procedure: every format passed is one of our own constants, and every
// %s argument is one of our own texts.
#include <string>

namespace ombrix::detail {

// The formatted text; empty if the C library refuses the format (it never does for ours). The
// arguments are checked against the format where it is called; the text is measured and then
// written in one place, out of line, so the measured size is the size written into.
#ifdef _WIN32
[[gnu::format(gnu_printf, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
std::string FormatText(const char* format, ...);

}  // namespace ombrix::detail
