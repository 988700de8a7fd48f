#pragma once
// The dialog's texts by localized index (0..18), from the string resources of the executable.
#include <windows.h>

#include "platform/win32/framework/cstring.h"

// The string resource that holds `index` for a user interface language: 129 + index for
// Chinese (PRC), 0x0804, exactly; 238 + index for every other language.
UINT LocalizedStringId(int index, LANGID language);

// The text of `index` in the user's interface language, asked of GetUserDefaultUILanguage on
// every call (nothing is kept). The set is chosen by resource number alone, never by the
// resource loader's language matching. Empty when the resource does not exist.
CString LoadLocalizedText(int index);
