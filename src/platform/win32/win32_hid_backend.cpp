// The HID port on Windows: interfaces opened by path, and their reports read and written overlapped.
#include "platform/win32/win32_hid_backend.h"

#include <windows.h>

extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <new>
#include <string>

#include "platform/win32/overlapped_transfer.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf8.h"
#include "platform/win32/win32_interface_list.h"

namespace ombrix {
namespace {

HANDLE ToHandle(DeviceHandle device) { return reinterpret_cast<HANDLE>(device); }

// Ends a transfer here and now, or gives it up when its end never comes.
void EndOrAbandon(HANDLE device, std::unique_ptr<OverlappedTransfer> transfer) {
  if (!transfer->CancelAndAwait(device)) OverlappedTransfer::Abandon(std::move(transfer));
}

// A write still running when its exchange moves on to read the answer. The exchange destroys
// it before it returns.
class Win32PendingWrite final : public PendingWrite {
 public:
  Win32PendingWrite(HANDLE device, std::unique_ptr<OverlappedTransfer>&& transfer)
      : m_device(device), m_transfer(std::move(transfer)) {}
  ~Win32PendingWrite() override { EndOrAbandon(m_device, std::move(m_transfer)); }
  Win32PendingWrite(const Win32PendingWrite&) = delete;
  Win32PendingWrite& operator=(const Win32PendingWrite&) = delete;

 private:
  HANDLE m_device;
  std::unique_ptr<OverlappedTransfer> m_transfer;
};

}  // namespace

std::unique_ptr<InterfaceList> Win32HidBackend::ListInterfaces() { return Win32InterfaceList::Create(); }

namespace {

// The system's words for an error code, without the line break it ends them with.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::wstring_view words(text, length);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
    words.remove_suffix(1);
  std::string message = Utf8FromWide(words);
  ::LocalFree(text);
  return message;
}

// What CreateFileW's error says of the interface. A HID interface that another program opened
// without sharing reading and writing answers ERROR_SHARING_VIOLATION; one the system keeps for
// itself (a keyboard, a mouse) or a policy closes answers ERROR_ACCESS_DENIED.
HidError::Kind KindOfOpenError(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED: return HidError::Kind::AccessDenied;
    case ERROR_SHARING_VIOLATION: return HidError::Kind::InUse;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEVICE_NOT_CONNECTED: return HidError::Kind::NotFound;
    default: return HidError::Kind::Failed;
  }
}

// The ids of an interface that would not open for reading and writing, through a handle that
// asks for no access at all: the HID class driver answers HidD_GetAttributes on it even for an
// interface another program holds. nullopt when even that is refused.
std::optional<UsbIds> QueryIds(const std::wstring& path) {
  const UniqueHandle query(
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!query.Valid()) return std::nullopt;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof(attributes);
  if (!::HidD_GetAttributes(query.Get(), &attributes)) return std::nullopt;
  return UsbIds{attributes.VendorID, attributes.ProductID};
}

}  // namespace

DeviceHandle Win32HidBackend::OpenPath(const std::string& path, HidError& error) {
  std::wstring widePath;
  if (path.empty() || !WideFromUtf8(path, widePath)) {
    error.kind = HidError::Kind::NotFound;
    return kNoDevice;
  }
  HANDLE device = ::CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (device == INVALID_HANDLE_VALUE || device == nullptr) {
    const DWORD code = ::GetLastError();
    error.kind = KindOfOpenError(code);
    error.systemCode = static_cast<int>(code);
    error.message = SystemMessage(code);
    if (error.kind != HidError::Kind::NotFound) error.ids = QueryIds(widePath);
    return kNoDevice;
  }
  m_openHandles.fetch_add(1);
  return reinterpret_cast<DeviceHandle>(device);
}

bool Win32HidBackend::GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) {
  if (device == kNoDevice) return false;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof(attributes);
  if (!::HidD_GetAttributes(ToHandle(device), &attributes)) return false;
  vendorId = attributes.VendorID;
  productId = attributes.ProductID;
  return true;
}

void Win32HidBackend::Close(DeviceHandle device) {
  if (device == kNoDevice) return;
  if (::CloseHandle(ToHandle(device))) m_openHandles.fetch_sub(1);
}

IoStatus Win32HidBackend::Write(DeviceHandle device, std::span<const std::uint8_t> report,
                                std::chrono::milliseconds timeout, std::unique_ptr<PendingWrite>& pending) {
  if (device == kNoDevice) return IoStatus::Gone;
  std::unique_ptr<OverlappedTransfer> transfer = OverlappedTransfer::Create(report.size());
  if (!transfer) return IoStatus::TimedOut;  // nothing sent; the device may well be there
  std::copy(report.begin(), report.end(), transfer->Bytes().begin());

  const HANDLE handle = ToHandle(device);
  if (!transfer->StartWrite(handle)) return IoStatus::Gone;
  if (transfer->WaitForEnd(BoundedWaitMs(timeout))) {
    DWORD written = 0;
    DWORD error = ERROR_SUCCESS;
    return transfer->Result(handle, written, error) ? IoStatus::Done : IoStatus::Gone;
  }

  // Still running: the exchange reads its answer meanwhile and ends the write before it returns.
  // The constructor takes the transfer by reference, so a failed allocation leaves it here.
  pending.reset(new (std::nothrow) Win32PendingWrite(handle, std::move(transfer)));
  if (!pending) EndOrAbandon(handle, std::move(transfer));
  return IoStatus::TimedOut;
}

IoStatus Win32HidBackend::Read(DeviceHandle device, std::span<std::uint8_t> buffer,
                               std::chrono::milliseconds timeout) {
  if (device == kNoDevice) return IoStatus::Gone;
  std::unique_ptr<OverlappedTransfer> transfer = OverlappedTransfer::Create(buffer.size());
  if (!transfer) return IoStatus::TimedOut;  // nothing started, so nothing to cancel

  const HANDLE handle = ToHandle(device);
  if (!transfer->StartRead(handle)) return IoStatus::Gone;
  const bool endedInTime = transfer->WaitForEnd(BoundedWaitMs(timeout));
  if (!endedInTime && !transfer->CancelAndAwait(handle)) {
    // The kernel still owns the transfer's buffer; the caller's was never handed out.
    OverlappedTransfer::Abandon(std::move(transfer));
    return IoStatus::TimedOut;
  }

  DWORD received = 0;
  DWORD error = ERROR_SUCCESS;
  if (transfer->Result(handle, received, error)) {
    // A report that lands while the late read is being cancelled has been taken from the
    // device all the same; handing it on loses nothing.
    const auto count = std::min<std::size_t>(received, buffer.size());
    std::copy_n(transfer->Bytes().begin(), count, buffer.begin());
    return IoStatus::Done;
  }
  if (!endedInTime && error == ERROR_OPERATION_ABORTED) return IoStatus::TimedOut;  // our own cancel
  return IoStatus::Gone;
}

void Win32HidBackend::DiscardInput(DeviceHandle device) {
  if (device == kNoDevice) return;
  // Its result changes nothing for the caller: the exchange that follows decides by its answer.
  ::HidD_FlushQueue(ToHandle(device));
}

}  // namespace ombrix
