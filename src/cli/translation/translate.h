#pragma once
// The tool's own texts in the user's language. Every sentence ombrix-update writes by itself
// goes through _() (or _n() where a count decides the form); the catalog behind them is the
// gettext one built from po/. Words that scripts read (JSON, exit codes, the key=value fields
// of plain progress lines, outcome words) are never passed through here.
//
// The lookup is behind these few functions so that a build without libintl (Windows) can serve
// the same catalog its own way; only translation/gettext_catalog.cpp knows how it is done here.
#include <string>

#include "texts/localized_texts.h"

namespace ombrix::cli {

// Opens the catalog of `language` before any text is translated; English needs none, and gets
// the texts as written. Returns the language the tool will speak: English when the catalog of
// the language asked for is not installed (so the dialog's texts follow it, and no one reads a
// mix of both). Found relative to the program: ../share/locale beside its folder.
TextSet StartTranslation(TextSet language);

// `text` in the language started; `text` itself when there is no translation. The result lives
// as long as the program.
[[gnu::format_arg(1)]] const char* _(const char* text);

// The form of `singular`/`plural` that `count` takes in the language started.
[[gnu::format_arg(1)]] [[gnu::format_arg(2)]] const char* _n(const char* singular, const char* plural,
                                                             unsigned long count);

// Marks a text for the catalog where it is defined; it is translated where it is used, by _().
constexpr const char* N_(const char* text) { return text; }

// printf into a string, for a translated sentence with its figures in place: the translator may
// reorder them with %1$s, %2$u, ... On Windows the C99 printf of mingw-w64 does it (%zu, %llu
// and positions included), not the system's.
#ifdef _WIN32
[[gnu::format(gnu_printf, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
std::string FormatText(const char* format, ...);

}  // namespace ombrix::cli
