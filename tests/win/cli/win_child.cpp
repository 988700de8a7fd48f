/*
 * Starts a program with its three standard streams on pipes and collects its output and exit code.
 * Two threads read stdout and stderr while the calling thread writes the input and waits for the
 * process. Order matters: our copies of the child's pipe ends close before the readers start, and
 * the output strings are touched again only once both readers have joined.
 */
#include "win/cli/win_child.h"

#include <windows.h>

#include <thread>

#include "platform/win32/unique_handle.h"
#include "platform/win32/utf8.h"

namespace ombrix::testing {
namespace {

// One argument quoted the way CommandLineToArgvW splits it again.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A run of n backslashes is literal unless a quote follows, so it stays n before other
    // characters and becomes 2n + 1 before a quote: one backslash and a quote come out as three
    // backslashes and a quote.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // A trailing run stands before the closing quote, so it is doubled to keep that quote from being
  // escaped.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::string Lf(std::string text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result.push_back(text[i]);
  return result;
}

// Reads the pipe until the writer's end is closed everywhere.
void Drain(HANDLE pipe, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

struct Pipe {
  UniqueHandle read, write;
  explicit Pipe(bool childReads) {
    // Both ends start inheritable. If the child also inherited the write end of its own stdin, it
    // would never see the end of its input.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!::CreatePipe(&r, &w, &inherit, 0)) return;
    read.Reset(r);
    write.Reset(w);
    // Only the child's end is inherited.
    ::SetHandleInformation(childReads ? w : r, HANDLE_FLAG_INHERIT, 0);
  }
};

}  // namespace

WinChildResult RunWinChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment,
                           const std::string& input, std::chrono::milliseconds bound) {
  WinChildResult result;
  std::wstring commandLine;
  for (const std::string& arg : args) {
    std::wstring wide;
    WideFromUtf8(arg, wide);
    commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(wide);
  }
  for (const auto& [name, value] : environment) {
    std::wstring wideName, wideValue;
    WideFromUtf8(name, wideName);
    WideFromUtf8(value, wideValue);
    ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
  }
  Pipe in(true), out(false), err(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.read.Get();
  startup.hStdOutput = out.write.Get();
  startup.hStdError = err.write.Get();
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
  for (const auto& entry : environment) {
    std::wstring wideName;
    WideFromUtf8(entry.first, wideName);
    ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
  }
  // Left open here, the write ends would keep Drain from ever seeing the end of its pipe, and the
  // joins would hang.
  in.read.Reset();
  out.write.Reset();
  err.write.Reset();
  if (!started) {
    result.err = "CreateProcessW failed: " + std::to_string(::GetLastError());
    return result;
  }
  UniqueHandle processHandle(process.hProcess);
  UniqueHandle threadHandle(process.hThread);
  // The readers run before any input is written: a child blocked on a full output pipe would stop
  // reading its stdin, and both sides would wait.
  std::thread outReader(Drain, out.read.Get(), std::ref(result.out));
  std::thread errReader(Drain, err.read.Get(), std::ref(result.err));
  DWORD written = 0;
  if (!input.empty()) ::WriteFile(in.write.Get(), input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  in.write.Reset();
  // At the bound exitCode keeps its -1; the 99 is not read back.
  if (::WaitForSingleObject(processHandle.Get(), static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
    ::TerminateProcess(processHandle.Get(), 99);
  else {
    DWORD code = 0;
    if (::GetExitCodeProcess(processHandle.Get(), &code)) result.exitCode = static_cast<int>(code);
  }
  // The child's ends are closed with it: the readers see the end of their pipes.
  outReader.join();
  errReader.join();
  result.out = Lf(std::move(result.out));
  result.err = Lf(std::move(result.err));
  return result;
}

}  // namespace ombrix::testing
