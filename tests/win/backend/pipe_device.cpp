/*
 * Plays the device at the server end of a named pipe, using overlapped I/O so that each wait can
 * have a time limit. The constructor creates the pipe under a unique name, the host opens that
 * path, and Accept completes the connection. Reports then pass in both directions through
 * Transfer, one pipe message each, until Unplug drops the host and closes the pipe. If the name
 * cannot be converted or the pipe cannot be created, the object is still constructed but has no
 * pipe to serve.
 */
#include "pipe_device.h"

#include <atomic>
#include <cstdio>

#include "platform/win32/utf8.h"

namespace ombrix::test {
namespace {

// Atomic, so devices created on different threads still get different names.
std::atomic<unsigned> g_pipeNumber{0};

}  // namespace

PipeDevice::PipeDevice(DWORD hostBuffer) {
  // Unique per process and per device; the Cyrillic and Chinese parts check that the path
  // crosses the port as UTF-8 intact.
  m_path = "\\\\.\\pipe\\ombrix-устройство-设备-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(g_pipeNumber.fetch_add(1));
  std::wstring widePath;
  if (!WideFromUtf8(m_path, widePath)) return;
  // A single instance, so one host at a time. The device's answers get 4096 bytes of buffer, the
  // host's writes get hostBuffer: with 0, a host write stays pending until the device reads it.
  m_pipe.Reset(::CreateNamedPipeW(widePath.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, hostBuffer, 0,
                                  nullptr));
}

bool PipeDevice::Accept(DWORD timeoutMs) {
  UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  if (::ConnectNamedPipe(m_pipe.Get(), &overlapped)) return true;
  const DWORD error = ::GetLastError();
  // The host may open the pipe before this call. That is a connection too, but the event is not
  // signalled for it, so waiting would only time out.
  if (error == ERROR_PIPE_CONNECTED) return true;
  if (error != ERROR_IO_PENDING) return false;
  if (::WaitForSingleObject(event.Get(), timeoutMs) == WAIT_OBJECT_0) return true;
  ::CancelIoEx(m_pipe.Get(), &overlapped);
  ::WaitForSingleObject(event.Get(), timeoutMs);
  return false;
}

bool PipeDevice::Transfer(bool write, std::uint8_t* bytes, DWORD size, DWORD timeoutMs, DWORD& done) {
  done = 0;
  UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  const BOOL started = write ? ::WriteFile(m_pipe.Get(), bytes, size, nullptr, &overlapped)
                             : ::ReadFile(m_pipe.Get(), bytes, size, nullptr, &overlapped);
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return false;
  // The event is also signalled when the transfer completes at once, so both outcomes of the start
  // share this wait.
  if (::WaitForSingleObject(event.Get(), timeoutMs) != WAIT_OBJECT_0) {
    ::CancelIoEx(m_pipe.Get(), &overlapped);
    // The stand-in must not outlive its own transfer either.
    if (::WaitForSingleObject(event.Get(), 5000) != WAIT_OBJECT_0) {
      // Its buffer and OVERLAPPED may still be written: end the process, but say why first.
      std::fflush(nullptr);
      std::fputs("stand-in device: a cancelled transfer did not end within 5 s\n", stderr);
      ::ExitProcess(3);
    }
  }
  // A cancelled transfer fails here, unless it completed just before the cancellation took effect.
  // A message shorter than the report counts as a failure as well.
  return ::GetOverlappedResult(m_pipe.Get(), &overlapped, &done, FALSE) && done == size;
}

bool PipeDevice::ReceiveReport(Report& report, DWORD timeoutMs) {
  DWORD done = 0;
  return Transfer(false, report.data(), static_cast<DWORD>(report.size()), timeoutMs, done);
}

bool PipeDevice::SendReport(const Report& report, DWORD timeoutMs) {
  // Transfer takes a writable pointer for both directions. The copy outlives the write, because
  // Transfer returns only once the write has ended.
  Report copy = report;
  DWORD done = 0;
  return Transfer(true, copy.data(), static_cast<DWORD>(copy.size()), timeoutMs, done);
}

void PipeDevice::Unplug() {
  ::DisconnectNamedPipe(m_pipe.Get());
  m_pipe.Reset();
}

}  // namespace ombrix::test
