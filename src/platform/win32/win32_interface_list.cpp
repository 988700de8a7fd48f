// The HID interfaces SetupAPI lists, each with its path, ids and USB location.
#include "platform/win32/win32_interface_list.h"

extern "C" {
#include <hidsdi.h>
}

#include <cstddef>
#include <cwchar>
#include <new>

#include "platform/win32/device_path.h"
#include "platform/win32/usb_device_node.h"
#include "platform/win32/utf8.h"

namespace ombrix {
namespace {

struct FreeDetail {
  void operator()(SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail) const { ::operator delete(detail, std::nothrow); }
};
using DetailRecord = std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_W, FreeDetail>;

}  // namespace

std::unique_ptr<Win32InterfaceList> Win32InterfaceList::Create() {
  GUID hidClass{};
  ::HidD_GetHidGuid(&hidClass);
  HDEVINFO set = ::SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<Win32InterfaceList> list(new (std::nothrow) Win32InterfaceList(set, hidClass));
  if (!list) ::SetupDiDestroyDeviceInfoList(set);
  return list;
}

Win32InterfaceList::~Win32InterfaceList() { ::SetupDiDestroyDeviceInfoList(m_set); }

InterfaceList::Entry Win32InterfaceList::GetInterface(std::uint32_t index, InterfaceDescription& described) {
  described = {};
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof(data);
  if (!::SetupDiEnumDeviceInterfaces(m_set, nullptr, &m_hidClass, index, &data)) return Entry::Missing;

  // The size query fails by design (no buffer); only the size it reports counts.
  DWORD size = 0;
  ::SetupDiGetDeviceInterfaceDetailW(m_set, &data, nullptr, 0, &size, nullptr);
  // A size that cannot even hold the fixed part means the query itself failed; reading a
  // record that small fails too, and writing its size field would run past the allocation.
  if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return Entry::DetailFailed;

  DetailRecord detail(static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(::operator new(size, std::nothrow)));
  if (!detail) return Entry::AllocationFailed;
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  // The interface's device node comes with the record: where its USB device is starts there.
  SP_DEVINFO_DATA node{};
  node.cbSize = sizeof(node);
  if (!::SetupDiGetDeviceInterfaceDetailW(m_set, &data, detail.get(), size, nullptr, &node)) {
    return Entry::DetailFailed;
  }

  // The path ends at its terminator, and never beyond the record, whatever SetupAPI wrote.
  const std::size_t room = (size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
  const std::wstring_view path(detail->DevicePath, ::wcsnlen(detail->DevicePath, room));
  described = DescribeDevicePath(Utf8FromWide(path));
  described.location = UsbLocationOf(node.DevInst);
  return Entry::Ok;
}

}  // namespace ombrix
