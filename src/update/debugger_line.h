#pragma once
// The one line the dialog writes to the debugger output: when the user cancels the
// confirmation. ombrix-update -v and the page's console show the same line, so that a log of
// any of them reads alike.
inline constexpr char kCancelDebugLine[] = "MessageBox == IDCANCEL\n";
