#pragma once
// A stand-in for the boot loader's HID interface: the server end of a named pipe that the test
// serves from a thread of its own. The host opens the client end through the backend's Open,
// exactly as it opens a HID interface path, and exchanges the same 64-byte reports over it.
// Every operation of the server end is bounded; none waits forever.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/win32/unique_handle.h"

namespace ombrix::test {

using Report = std::array<std::uint8_t, 64>;

class PipeDevice {
 public:
  // `hostBuffer`: how many bytes the host may write before the device reads them; 0 makes
  // every write of the host wait for the device to read it.
  explicit PipeDevice(DWORD hostBuffer = 4096);

  // The path the host opens (UTF-8; holds non-ASCII characters on purpose).
  const std::string& Path() const { return m_path; }
  bool Created() const { return m_pipe.Valid(); }

  // Waits at most `timeoutMs` for the host to have opened the pipe.
  bool Accept(DWORD timeoutMs = 2000);

  // Reads one report the host wrote; false when none came within `timeoutMs`.
  bool ReceiveReport(Report& report, DWORD timeoutMs = 2000);

  // Sends one report to the host; false when it could not be delivered within `timeoutMs`.
  bool SendReport(const Report& report, DWORD timeoutMs = 2000);

  // The device goes away: the host's transfers end with an error from now on.
  void Unplug();

 private:
  bool Transfer(bool write, std::uint8_t* bytes, DWORD size, DWORD timeoutMs, DWORD& done);

  std::string m_path;
  UniqueHandle m_pipe;
};

}  // namespace ombrix::test
