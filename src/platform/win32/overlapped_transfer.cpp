// One overlapped read or write of a report: started, waited on, cancelled, or abandoned.
#include "platform/win32/overlapped_transfer.h"

#include <atomic>
#include <climits>
#include <new>

namespace ombrix {
namespace {

std::atomic<unsigned> g_abandoned{0};

}  // namespace

DWORD BoundedWaitMs(std::chrono::milliseconds timeout) {
  const std::chrono::milliseconds::rep count = timeout.count();
  if (count <= 0) return 0;
  constexpr DWORD kLongest = INFINITE - 1;
  return count >= static_cast<std::chrono::milliseconds::rep>(kLongest) ? kLongest : static_cast<DWORD>(count);
}

std::unique_ptr<OverlappedTransfer> OverlappedTransfer::Create(std::size_t size) {
  // A report is one ReadFile/WriteFile; its length must fit their DWORD count.
  if (size > static_cast<std::size_t>(ULONG_MAX)) return nullptr;
  std::unique_ptr<OverlappedTransfer> transfer(new (std::nothrow) OverlappedTransfer);
  if (!transfer) return nullptr;
  transfer->m_bytes.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]());
  if (!transfer->m_bytes) return nullptr;
  transfer->m_size = size;
  // Manual-reset and signalled: the start of the I/O resets it, the end sets it.
  transfer->m_event.Reset(::CreateEventW(nullptr, TRUE, TRUE, nullptr));
  if (!transfer->m_event.Valid()) return nullptr;
  transfer->m_overlapped.Offset = 0;
  transfer->m_overlapped.OffsetHigh = 0;
  transfer->m_overlapped.hEvent = transfer->m_event.Get();
  return transfer;
}

bool OverlappedTransfer::StartResult(BOOL started) {
  // An immediate end is fine (the event is signalled); so is a transfer still running. Any
  // other failure happened before the I/O began: the event still holds its initial signal,
  // and a wait on it would report a transfer that never took place.
  return started || ::GetLastError() == ERROR_IO_PENDING;
}

bool OverlappedTransfer::StartWrite(HANDLE device) {
  return StartResult(::WriteFile(device, m_bytes.get(), static_cast<DWORD>(m_size), nullptr, &m_overlapped));
}

bool OverlappedTransfer::StartRead(HANDLE device) {
  return StartResult(::ReadFile(device, m_bytes.get(), static_cast<DWORD>(m_size), nullptr, &m_overlapped));
}

bool OverlappedTransfer::WaitForEnd(DWORD timeoutMs) {
  return ::WaitForSingleObject(m_event.Get(), timeoutMs) == WAIT_OBJECT_0;
}

bool OverlappedTransfer::Result(HANDLE device, DWORD& transferred, DWORD& error) {
  transferred = 0;
  error = ERROR_SUCCESS;
  if (::GetOverlappedResult(device, &m_overlapped, &transferred, FALSE)) return true;
  error = ::GetLastError();
  transferred = 0;
  return false;
}

bool OverlappedTransfer::CancelAndAwait(HANDLE device) {
  if (WaitForEnd(0)) return true;
  // Only this transfer: the other thread may have its own exchange on another handle to the
  // same device, and this thread may still have writes of the exchange in flight.
  // ERROR_NOT_FOUND just means it ended meanwhile.
  ::CancelIoEx(device, &m_overlapped);
  return WaitForEnd(BoundedWaitMs(kCancelWait));
}

void OverlappedTransfer::Abandon(std::unique_ptr<OverlappedTransfer> transfer) {
  if (!transfer) return;
  static_cast<void>(transfer.release());
  g_abandoned.fetch_add(1, std::memory_order_relaxed);
}

unsigned OverlappedTransfer::AbandonedCount() { return g_abandoned.load(std::memory_order_relaxed); }

}  // namespace ombrix
