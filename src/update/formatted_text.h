#pragma once
// printf-style formatting into a string of exactly the right size: the one formatter of the
// product's texts (the core's fixed texts, and ombrix-update's translated sentences, which
// format through it wherever the C library can). The format must come from us: every format
// passed is one of our own constants or a translation of one, whose conversions match its
// arguments.
#include <cstdarg>
#include <string>

namespace ombrix {

// The formatted text; empty if the C library refuses the format (it never does for ours). The
// arguments are checked against the format where FormatText is called; the text is measured
// and then written in one place, out of line, so the measured size is the size written into.
// FormatTextV uses up `args`.
std::string FormatTextV(const char* format, std::va_list args);
#ifdef _WIN32
[[gnu::format(gnu_printf, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
std::string FormatText(const char* format, ...);

}  // namespace ombrix
