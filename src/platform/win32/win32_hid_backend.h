#pragma once
// The HID backend of the Windows build: SetupAPI enumeration, HidD_GetAttributes and
// overlapped report I/O on the interface handles.
//
// Thread-safe: it keeps no state beyond a count of open handles, so the interface thread and
// the update worker may use it at once, each on handles of its own.
#include <atomic>

#include "ports/hid_backend.h"

namespace ombrix {

class Win32HidBackend final : public HidBackend {
 public:
  std::unique_ptr<InterfaceList> ListInterfaces() override;

  // Handles Open gave out and Close has not yet closed.
  int OpenHandleCount() const { return m_openHandles.load(); }

 private:
  // CreateFileW(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
  // FILE_FLAG_OVERLAPPED). kNoDevice when the path is not valid UTF-8 (NotFound) or will not
  // open: GetLastError() and its text in `error`, whose kind says what the code means
  // (ERROR_SHARING_VIOLATION: InUse, another program holds it; ERROR_ACCESS_DENIED:
  // AccessDenied; file, path or device not there: NotFound; anything else Failed). Unless it is
  // not there, the ids are asked through a handle that asks for no access (nullopt when that
  // fails too), so that the search knows another device's interface from ours.
  DeviceHandle OpenPath(const std::string& path, HidError& error) override;

  // HidD_GetAttributes. False for kNoDevice and for a handle that is no HID interface.
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override;

  // CloseHandle. The caller must have ended every transfer on the handle first (the core's
  // exchanges do: they return with nothing in flight).
  void Close(DeviceHandle device) override;

  // One overlapped write of the report from a copy the transfer owns. Done when it ended
  // within `timeout` and succeeded; Gone when it could not be started or ended with an error
  // (kNoDevice included); TimedOut when it is still running, and `pending` then owns it:
  // destroying that cancels the write and waits at most kCancelWait for its end (leaking the
  // transfer if the end never comes). TimedOut with `pending` empty when no event or memory
  // could be had and nothing was sent.
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override;

  // One overlapped read into a buffer the transfer owns; the report is copied into `buffer`
  // only once it has arrived. Done when it arrived (also when it lands while the timed-out
  // read is being cancelled); TimedOut when it was cancelled, or when the cancel did not end
  // it within kCancelWait (the transfer is then abandoned, never `buffer`); Gone when it could
  // not be started or ended with an error. Waits at most `timeout` plus kCancelWait.
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;

  // HidD_FlushQueue: the HID class driver drops the input reports it holds for this handle
  // (other handles of the interface keep theirs). Synchronous; the driver completes it at once.
  // When it fails (kNoDevice, a handle that is no HID interface) nothing changes.
  void DiscardInput(DeviceHandle device) override;

  std::atomic<int> m_openHandles{0};
};

}  // namespace ombrix
