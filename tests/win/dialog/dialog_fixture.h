#pragma once
// The real dialog on a simulated bus: a CUpdateDlg runs modally on an interface thread of its
// own, over a simulated controller on virtual time (so the boot loader's 3000 ms timeouts and
// the 20 x 500 ms reconnection poll cost nothing), while the test body drives its window.
#include <windows.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/win32_image_file.h"
#include "sim/sim_backend.h"
#include "sim/sim_controller.h"
#include "sim/virtual_clock.h"
#include "ui/device_services.h"
#include "win/dialog/window_driver.h"

namespace ombrix::testing {

// Runs CUpdateDlg(nullptr, services).DoModal() on a thread of its own.
class DialogRunner {
 public:
  explicit DialogRunner(const DeviceServices& services);
  // Ends the dialog if it is still up (IDCANCEL) and waits for its thread. A dialog that will
  // not end within kUiWait ends the test program: a thread left behind would drive the next
  // test's dialog.
  ~DialogRunner();
  DialogRunner(const DialogRunner&) = delete;
  DialogRunner& operator=(const DialogRunner&) = delete;

  // The dialog's window once it exists, visible or not; nullptr after kUiWait.
  HWND Window();
  // The dialog's window once it is visible; nullptr after kUiWait.
  HWND VisibleWindow();
  HWND Control(int id) { return ::GetDlgItem(Window(), id); }
  // What DoModal returned, once it has; nullopt when it has not within `timeout`.
  std::optional<INT_PTR> Result(std::chrono::milliseconds timeout = kUiWait);

 private:
  std::promise<DWORD> m_threadId;
  std::promise<INT_PTR> m_resultPromise;
  std::shared_future<INT_PTR> m_result;
  DWORD m_id = 0;
  std::thread m_thread;
};

// A simulated controller on the usual bus (attached by Attach()) and an image folder.
class DialogTest : public ::testing::Test {
 protected:
  DialogTest();
  ~DialogTest() override;

  void Attach() { hid.AddStandardBus(controller); }
  // An image file in the test's folder: header with these fields, then `size` payload bytes.
  std::filesystem::path WriteImage(const std::string& name, std::uint32_t size, std::uint16_t version,
                                   std::uint16_t beta, std::uint32_t productId);
  std::vector<std::uint8_t> Payload(std::uint32_t size) const;

  sim::VirtualClock clock;
  sim::SimController controller{clock};
  sim::SimBackend hid{clock};
  Win32ImageFile imageFile;
  DeviceServices services{hid, imageFile, clock};
  std::filesystem::path folder;
};

// The dialog's control ids.
inline constexpr int kProgressId = 1003;
inline constexpr int kButtonId = 1007;
inline constexpr int kDoneLabelId = -1;
inline constexpr int kHintId = 1008;

// The localized text `index` of the set the user's interface language selects, as UTF-16.
std::wstring ExpectedText(int index);

// Lines written to the debugger output while it lives (OutputDebugString raises an exception
// that a vectored handler sees before the system's own handling).
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;
  std::vector<std::string> Lines() const;

 private:
  void* m_handler;
};

}  // namespace ombrix::testing
