#pragma once
// printf with the arguments named by position ("%2$u of %1$s"), as POSIX has it, for a C
// library without it (Windows): a translation may put the figures in another order than the
// English text. Conversions without a position take the arguments in order, as printf does.
#include <cstdarg>
#include <string>

namespace ombrix::cli {

// The conversions our texts use: s, c, d, i, u, x, X, f, g, e with the length l, ll, z, and
// flags, width and precision (not '*'); %% for a percent sign. A conversion it cannot read is
// copied as it stands.
std::string FormatPositional(const char* format, std::va_list args);

}  // namespace ombrix::cli
