#pragma once
// The HID interfaces present, as SetupAPI lists them at the moment the list is made.
#include <windows.h>

#include <setupapi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ports/hid_backend.h"

namespace ombrix {

// The fixed part of the detail record, which is what its size field must say: the header is
// packed to 1 byte in 32-bit builds and to 8 in 64-bit builds, and SetupAPI refuses any other
// value.
static_assert(sizeof(void*) != 4 || sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 6);
static_assert(sizeof(void*) != 8 || sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 8);

class Win32InterfaceList final : public InterfaceList {
 public:
  // The present interfaces of the HID class (HidD_GetHidGuid, SetupDiGetClassDevsW with
  // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, no enumerator, no window); nullptr when SetupAPI
  // cannot give the set or memory runs out.
  static std::unique_ptr<Win32InterfaceList> Create();

  // Releases the set (SetupDiDestroyDeviceInfoList).
  ~Win32InterfaceList() override;
  Win32InterfaceList(const Win32InterfaceList&) = delete;
  Win32InterfaceList& operator=(const Win32InterfaceList&) = delete;

  // SetupDiEnumDeviceInterfaces at `index` (Missing when it fails: past the end, or any other
  // reason), the size query, the allocation (AllocationFailed), the read of the detail record
  // (DetailFailed); Ok and the interface described from its device path in UTF-8
  // (DescribeDevicePath: interface 2 by "mi_02"; no ids) and the location of its USB device
  // (UsbLocationOf its device node; empty off USB or when the system does not tell it).
  Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override;

 private:
  Win32InterfaceList(HDEVINFO set, const GUID& hidClass) : m_set(set), m_hidClass(hidClass) {}

  HDEVINFO m_set;
  GUID m_hidClass;
};

}  // namespace ombrix
