// Drives update.exe through a whole update as its user would, for the harness that serves the
// controller on Wine's HID stack: wine-hid-dialog-driver.exe UPDATE_EXE IMAGE.
//
// It starts update.exe, says "waiting for a controller" once the dialog shows, and then, with
// the controller the harness plugs in: the button enabled on its arrival, the click, the image
// chosen in the file-open dialog, the confirmation accepted, the result, and the button enabled
// again once the controller is back. What it saw goes to standard output, one "name: value"
// line each, for the harness to judge; a step that cannot be taken ends it with exit code 1.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "win/dialog/window_driver.h"

namespace {

using namespace ombrix::testing;
using namespace std::chrono_literals;

constexpr int kButtonId = 1007;
constexpr int kProgressId = 1003;
// The controller's arrival, and a whole update with its restart, on a busy machine.
constexpr std::chrono::milliseconds kArrivalWait = 30s;
constexpr std::chrono::milliseconds kUpdateWait = 120s;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// One line; line breaks inside a text are written as \n, so each value stays on its line.
void Say(const char* name, const std::string& value) {
  std::string escaped;
  for (const char c : value) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  std::printf("%s: %s\n", name, escaped.c_str());
  std::fflush(stdout);
}
void Say(const char* name, const std::wstring& value) { Say(name, Utf8(value)); }
void Say(const char* name, bool value) { Say(name, std::string(value ? "yes" : "no")); }

int Fail(const char* step) {
  std::fprintf(stderr, "dialog driver: %s\n", step);
  return 1;
}

struct ProgramSearch {
  DWORD process;
  HWND found;
};

// The program's visible dialog.
HWND FindProgramDialog(DWORD process) {
  ProgramSearch search{process, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<ProgramSearch*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner != s->process || ClassOf(window) != L"#32770" || !::IsWindowVisible(window) ||
            ::GetWindow(window, GW_OWNER))
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool Enabled(HWND window) { return ::IsWindowEnabled(window) != FALSE; }

// The whole flow on the running program; its exit code.
int Drive(const PROCESS_INFORMATION& program, const std::wstring& image) {
  HWND dialog = nullptr;
  if (!WaitUntil([&] { return (dialog = FindProgramDialog(program.dwProcessId)) != nullptr; }))
    return Fail("no dialog appeared");
  HWND button = ::GetDlgItem(dialog, kButtonId);
  Say("title", TextOf(dialog));
  Say("button", TextOf(button));
  Say("enabled without a controller", Enabled(button));
  Say("waiting for a controller", std::string("now"));

  Say("enabled on arrival", WaitUntil([&] { return Enabled(button); }, kArrivalWait));
  Click(button);
  HWND chooser = WaitForFileDialog(dialog);
  if (!chooser) return Fail("no file-open dialog after the click");
  if (!ChooseInFileDialog(chooser, image)) return Fail("the file-open dialog did not take the image");
  HWND confirm = WaitForMessageBox(dialog);
  if (!confirm) return Fail("no confirmation after the image was chosen");
  Say("confirmation title", TextOf(confirm));
  Say("confirmation", MessageBoxText(confirm));
  if (!Press(confirm, IDOK)) return Fail("the confirmation did not close");

  HWND result = nullptr;
  if (!WaitUntil([&] { return (result = FindOwnedDialog(dialog, &IsMessageBox)) != nullptr; }, kUpdateWait))
    return Fail("no result within the bound");
  Say("result", MessageBoxText(result));
  Say("progress", std::to_string(ProgressPosition(::GetDlgItem(dialog, kProgressId))));
  Say("enabled under the result", Enabled(button));
  if (!Press(result, IDOK)) return Fail("the result did not close");
  Say("enabled again", WaitUntil([&] { return Enabled(button); }, kArrivalWait));

  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) {
    std::fprintf(stderr, "usage: wine-hid-dialog-driver.exe UPDATE_EXE IMAGE\n");
    return 2;
  }
  std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
  const std::wstring image = argv[2];
  ::LocalFree(argv);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION program{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &program))
    return Fail("update.exe did not start");
  int status = Drive(program, image);
  // The program ends on the dialog's close; one that does not is ended here, and said.
  if (::WaitForSingleObject(program.hProcess, static_cast<DWORD>(kUiWait.count())) != WAIT_OBJECT_0) {
    ::TerminateProcess(program.hProcess, 99);
    ::WaitForSingleObject(program.hProcess, static_cast<DWORD>(kUiWait.count()));
    if (status == 0) status = Fail("update.exe still ran after its dialog was closed");
  }
  DWORD exitCode = 99;
  ::GetExitCodeProcess(program.hProcess, &exitCode);
  Say("exit code", std::to_string(exitCode));
  ::CloseHandle(program.hThread);
  ::CloseHandle(program.hProcess);
  return status;
}
