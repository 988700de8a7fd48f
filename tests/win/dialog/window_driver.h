#pragma once
// Driving real windows from a test thread, the way a user would, with every wait bounded:
// find the dialog and the boxes and file dialogs it owns, read their texts, click buttons.
// Reads go through SendMessageTimeoutW, so a hung interface thread fails the test instead of
// hanging it; clicks are posted, because their handlers block in modal boxes.
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace ombrix::testing {

inline constexpr std::chrono::milliseconds kUiWait{10000};

// Polls `condition` every 10 ms until it holds or `timeout` has passed; its last answer.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kUiWait);

std::wstring ClassOf(HWND window);
// WM_GETTEXT, bounded; empty when the window does not answer within 2 s.
std::wstring TextOf(HWND window);

// The first top-level dialog (#32770) of `threadId` without an owner, visible or not.
HWND FindOwnerlessDialog(DWORD threadId);
// A visible top-level dialog owned by `owner` (of this process or another) that `accept` takes.
HWND FindOwnedDialog(HWND owner, const std::function<bool(HWND)>& accept);

bool IsMessageBox(HWND dialog);  // has the message text control (0xFFFF)
bool IsFileDialog(HWND dialog);  // shows a file-name field (1152, or 1148 in the older dialog) and OK, Cancel

// The next message box / file dialog owned by `owner`, waited for; nullptr after kUiWait.
HWND WaitForMessageBox(HWND owner);
HWND WaitForFileDialog(HWND owner);

std::wstring MessageBoxText(HWND box);

// A click on the button, as the user's (posted BM_CLICK).
void Click(HWND button);
// Presses button `id` of a box or file dialog and waits until it has closed; false when it
// did not close within kUiWait.
bool Press(HWND dialog, int id);

// Types `text` into the file dialog's file-name edit and presses OK.
bool ChooseInFileDialog(HWND fileDialog, const std::wstring& text);

// PBM_GETPOS / PBM_GETRANGE of a progress bar; -1 when it does not answer.
int ProgressPosition(HWND bar);
int ProgressRangeLow(HWND bar);
int ProgressRangeHigh(HWND bar);

// SendMessageTimeoutW; false when the window did not answer within 2 s.
bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result = nullptr);

}  // namespace ombrix::testing
