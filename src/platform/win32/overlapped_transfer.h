#pragma once
// One overlapped transfer of a report on a device handle: its bytes, its completion record and
// its event. The kernel uses all three until the transfer has ended, so the object lives on
// the heap and is only ever freed once its end has been seen; a transfer whose end never comes
// is abandoned (leaked) instead.
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/win32/unique_handle.h"

namespace ombrix {

// How long we wait for a cancelled transfer to end before giving it up as abandoned. The HID
// class driver completes a cancelled request at once; this bound only matters for a driver
// that never completes it, and keeps the tool from hanging on one.
inline constexpr std::chrono::milliseconds kCancelWait{1000};

// A timeout as a bounded wait for WaitForSingleObject: negative counts as 0 and INFINITE is
// never produced.
DWORD BoundedWaitMs(std::chrono::milliseconds timeout);

class OverlappedTransfer {
 public:
  // A transfer of `size` bytes (zeroed) with its event: manual-reset, created signalled; the
  // start of the write or read resets it and its end signals it. nullptr when memory or the
  // event cannot be had.
  static std::unique_ptr<OverlappedTransfer> Create(std::size_t size);

  // Frees nothing the kernel may still use: call only when Ended() was seen, else Abandon().
  ~OverlappedTransfer() = default;
  OverlappedTransfer(const OverlappedTransfer&) = delete;
  OverlappedTransfer& operator=(const OverlappedTransfer&) = delete;

  std::span<std::uint8_t> Bytes() { return {m_bytes.get(), m_size}; }

  // Starts the overlapped write or read of Bytes() at offset 0. True when the transfer is
  // running or has already ended; false when the start failed outright. A failed start leaves
  // the event as it was created, signalled, so its wait proves nothing: callers must not wait
  // for a transfer that did not start.
  bool StartWrite(HANDLE device);
  bool StartRead(HANDLE device);

  // Waits at most `timeoutMs` for the event. True when the transfer has ended.
  bool WaitForEnd(DWORD timeoutMs);

  // After the end: true and the byte count when the transfer succeeded; false and the
  // system's error code when it failed (aborted, device gone, I/O error).
  bool Result(HANDLE device, DWORD& transferred, DWORD& error);

  // Ends a transfer that may still be running: cancels just this transfer on `device` and
  // waits at most kCancelWait for its end. True when it has ended (cancelled, or it ended
  // by itself meanwhile); false when the end did not come and the transfer must be abandoned.
  bool CancelAndAwait(HANDLE device);

  // Leaks a transfer whose end never came: the kernel may still write its bytes and its
  // completion record, so freeing them would hand live memory to the allocator.
  static void Abandon(std::unique_ptr<OverlappedTransfer> transfer);

  // Transfers given up so far by this process (diagnostics and tests).
  static unsigned AbandonedCount();

 private:
  OverlappedTransfer() = default;
  bool StartResult(BOOL started);

  OVERLAPPED m_overlapped{};
  UniqueHandle m_event;
  std::unique_ptr<std::uint8_t[]> m_bytes;
  std::size_t m_size = 0;
};

}  // namespace ombrix
