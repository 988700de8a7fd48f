// update.exe itself, as the user starts it: the application object, the entry point and the
// resources, on Wine's HID stack (which has no controller of ours).
#include <gtest/gtest.h>

#include <string>

#include "win/dialog/dialog_fixture.h"

namespace ombrix::testing {
namespace {

// Carries the process id into the EnumWindows callback and the window out of it, through one
// LPARAM.
struct Search {
  DWORD process;
  HWND found;
};

HWND FindProgramDialog(DWORD process) {
  Search search{process, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        // TRUE goes on to the next window and FALSE stops. Hidden windows are passed over, so the
        // caller's polling waits until the dialog is really shown.
        if (owner != s->process || ClassOf(window) != L"#32770" || !::IsWindowVisible(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(Program, ShowsItsDialogWithoutAControllerAndEndsOnEscape) {
  // CreateProcessW may write to its command line, so it needs a buffer of its own and not a
  // literal. The quotes keep a path with spaces in one piece.
  std::wstring commandLine = L"\"" OMBRIX_UPDATE_EXE_X86_64_W L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = FindProgramDialog(process.dwProcessId)) != nullptr; });
  // Not an ASSERT: returning here would leave the process running and its handles open. The
  // missing dialog is reported after the cleanup.
  if (dialog) {
    EXPECT_EQ(TextOf(dialog), ExpectedText(6));
    HWND button = ::GetDlgItem(dialog, kButtonId);
    EXPECT_EQ(TextOf(button), ExpectedText(12));
    EXPECT_FALSE(::IsWindowEnabled(button));
    EXPECT_EQ(TextOf(::GetDlgItem(dialog, kHintId)), ExpectedText(14));
    ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  const DWORD waited = ::WaitForSingleObject(process.hProcess, static_cast<DWORD>(kUiWait.count()));
  // A program that ignores Escape is ended here, so it cannot stay behind and disturb later tests.
  if (waited != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 99);
  DWORD exitCode = 99;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ASSERT_TRUE(dialog) << "no dialog appeared";
  EXPECT_EQ(waited, WAIT_OBJECT_0) << "still running after Escape";
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
}  // namespace ombrix::testing
