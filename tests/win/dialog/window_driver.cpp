/*
 * Finds windows by enumerating top-level ones and testing class, owner and visibility, then polls
 * until the wanted one appears or time runs out. FindOwnedDialog does the matching, and the two
 * WaitFor functions repeat it with a predicate for a message box or a file dialog. Reading text or
 * progress goes through SendBounded, which waits for an answer, while Click posts and returns at
 * once. Press therefore polls for the dialog's destruction to learn that a click took effect.
 */
#include "win/dialog/window_driver.h"

#include <windows.h>
#include <commctrl.h>

#include <thread>

namespace ombrix::testing {
namespace {

// Bounds each message, not each call: TextOf sends two, so it can wait up to 4 s.
constexpr UINT kAnswerWaitMs = 2000;
constexpr int kMessageTextId = 0xFFFF;
// The file-name field: an edit in the newer file dialog, an edit in a combo box in the older.
constexpr int kFileNameEditId = 1152;
constexpr int kFileNameComboId = 1148;

struct Search {
  HWND owner;
  DWORD process;
  // Borrowed from FindOwnedDialog's caller; EnumWindows runs its callback before returning, so the
  // pointer stays valid throughout.
  const std::function<bool(HWND)>* accept;
  HWND found;
};

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    // Asked once more after the deadline, so a condition that came true during a long sleep still
    // counts.
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

bool SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  DWORD_PTR answer = 0;
  if (!::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerWaitMs, &answer)) return false;
  // Written on success only; after a timeout the caller's variable keeps its earlier value.
  if (result) *result = static_cast<LRESULT>(answer);
  return true;
}

std::wstring TextOf(HWND window) {
  LRESULT length = 0;
  if (!window || !SendBounded(window, WM_GETTEXTLENGTH, 0, 0, &length) || length <= 0) return {};
  // One more for the terminating null, which WM_GETTEXT counts in the size it is given but not in
  // what it returns: for "OK", length 2, buffer 3, copied 2.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  LRESULT copied = 0;
  if (!SendBounded(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), &copied)) return {};
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

HWND FindOwnerlessDialog(DWORD threadId) {
  HWND found = nullptr;
  ::EnumThreadWindows(
      threadId,
      [](HWND window, LPARAM out) -> BOOL {
        if (ClassOf(window) != L"#32770" || ::GetWindow(window, GW_OWNER)) return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND FindOwnedDialog(HWND owner, const std::function<bool(HWND)>& accept) {
  // An owned window is always of its owner's process, which may be another than ours.
  DWORD ownerProcess = 0;
  ::GetWindowThreadProcessId(owner, &ownerProcess);
  Search search{owner, ownerProcess, &accept, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process != s->process || ClassOf(window) != L"#32770") return TRUE;
        if (::GetWindow(window, GW_OWNER) != s->owner || !::IsWindowVisible(window)) return TRUE;
        // Asked last, so the predicate sees only visible dialogs of this owner.
        if (!(*s->accept)(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsMessageBox(HWND dialog) { return ::GetDlgItem(dialog, kMessageTextId) != nullptr; }

namespace {
HWND VisibleItem(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  return item && ::IsWindowVisible(item) ? item : nullptr;
}

HWND FileNameField(HWND dialog) {
  // WM_SETTEXT sent to the combo box sets the text of its edit, so ChooseInFileDialog can treat
  // either control alike.
  if (HWND combo = VisibleItem(dialog, kFileNameComboId)) return combo;
  return VisibleItem(dialog, kFileNameEditId);
}
}  // namespace

// The file dialogs build their controls in stages: only once it shows, with its name field and
// both buttons, does it take input.
bool IsFileDialog(HWND dialog) {
  return ::IsWindowVisible(dialog) && FileNameField(dialog) && VisibleItem(dialog, IDOK) &&
         VisibleItem(dialog, IDCANCEL);
}

namespace {
HWND WaitForOwned(HWND owner, bool (*accept)(HWND)) {
  HWND found = nullptr;
  const std::function<bool(HWND)> test = accept;
  // Each poll overwrites `found`, so after a timeout it holds the last search's nullptr.
  WaitUntil([&] { return (found = FindOwnedDialog(owner, test)) != nullptr; });
  return found;
}
}  // namespace

HWND WaitForMessageBox(HWND owner) { return WaitForOwned(owner, &IsMessageBox); }

HWND WaitForFileDialog(HWND owner) { return WaitForOwned(owner, &IsFileDialog); }

std::wstring MessageBoxText(HWND box) { return TextOf(::GetDlgItem(box, kMessageTextId)); }

void Click(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

bool Press(HWND dialog, int id) {
  HWND button = ::GetDlgItem(dialog, id);
  if (!button) return false;
  Click(button);
  // Closed means destroyed: a dialog merely hidden, or kept open by its handler, runs into the
  // timeout.
  return WaitUntil([dialog] { return !::IsWindow(dialog); });
}

bool ChooseInFileDialog(HWND fileDialog, const std::wstring& text) {
  HWND edit = FileNameField(fileDialog);
  // Sent rather than posted, so the name is in place before OK is clicked.
  if (!edit || !SendBounded(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()))) return false;
  return Press(fileDialog, IDOK);
}

int ProgressPosition(HWND bar) {
  LRESULT position = -1;
  return SendBounded(bar, PBM_GETPOS, 0, 0, &position) ? static_cast<int>(position) : -1;
}

int ProgressRangeLow(HWND bar) {
  LRESULT low = -1;
  // TRUE asks for the low limit, FALSE for the high one. The limit comes back as the message's
  // result, with no PBRANGE pointer, which would not be valid in another process.
  return SendBounded(bar, PBM_GETRANGE, TRUE, 0, &low) ? static_cast<int>(low) : -1;
}

int ProgressRangeHigh(HWND bar) {
  LRESULT high = -1;
  return SendBounded(bar, PBM_GETRANGE, FALSE, 0, &high) ? static_cast<int>(high) : -1;
}

}  // namespace ombrix::testing
