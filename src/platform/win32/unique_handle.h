#pragma once
// Owns one kernel handle (file, device, event) and closes it when it goes. Both values Windows
// uses for "no handle" (nullptr from CreateEventW, INVALID_HANDLE_VALUE from CreateFileW) count
// as empty; an empty or moved-from UniqueHandle holds INVALID_HANDLE_VALUE.
#include <windows.h>

namespace ombrix {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : m_handle(handle == nullptr ? INVALID_HANDLE_VALUE : handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE Get() const { return m_handle; }
  bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }

  // Gives up ownership without closing; the caller closes what it receives.
  HANDLE Release() {
    HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle;
  }

  void Reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (Valid()) ::CloseHandle(m_handle);
    m_handle = handle == nullptr ? INVALID_HANDLE_VALUE : handle;
  }

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};

}  // namespace ombrix
