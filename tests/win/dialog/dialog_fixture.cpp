/*
 * Runs the update dialog on a thread of its own and lets a test find its window, read its result
 * and see what it prints. The dialog thread hands over its id, then its DoModal result, through
 * promises; the test thread finds windows by that id. Image files get a reproducible payload, and
 * a process-wide exception handler collects debugger lines into shared lists under a mutex.
 */
#include "win/dialog/dialog_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/win32/utf8.h"
#include "texts/localized_texts.h"
#include "ui/update_dlg.h"

namespace ombrix::testing {

DialogRunner::DialogRunner(const DeviceServices& services) : m_result(m_resultPromise.get_future().share()) {
  std::future<DWORD> id = m_threadId.get_future();
  m_thread = std::thread([this, &services] {
    m_threadId.set_value(::GetCurrentThreadId());
    INT_PTR result = 0;
    {
      // The inner scope destroys the dialog before the result is published, so a ready result
      // means CUpdateDlg no longer uses the services.
      CUpdateDlg dialog(nullptr, services);
      result = dialog.DoModal();
    }
    m_resultPromise.set_value(result);
  });
  m_id = id.get();
}

DialogRunner::~DialogRunner() {
  const bool ended = WaitUntil([this] {
    if (m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
    // Whatever a failed test left open: answer its boxes, then ask the dialog to end.
    HWND dialog = FindOwnerlessDialog(m_id);
    if (dialog) {
      // An open box is answered before the dialog is asked to end, one message a round with up to
      // 50 ms for it to act. Posting keeps this thread from blocking on a busy dialog thread.
      if (HWND box = FindOwnedDialog(dialog, [](HWND) { return true; })) {
        ::PostMessageW(box, WM_COMMAND, ::GetDlgItem(box, IDCANCEL) ? IDCANCEL : IDOK, 0);
      } else {
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    }
    return m_result.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
  });
  // Joining a thread that will not end would hang, and destroying it unjoined would call
  // std::terminate, so the process leaves without running destructors.
  if (!ended) {
    std::fprintf(stderr, "the dialog did not end; stopping the test program\n");
    std::fflush(stderr);
    std::_Exit(3);
  }
  m_thread.join();
}

HWND DialogRunner::Window() {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindOwnerlessDialog(m_id)) != nullptr; });
  return found;
}

HWND DialogRunner::VisibleWindow() {
  HWND found = nullptr;
  WaitUntil([&] {
    found = FindOwnerlessDialog(m_id);
    return found && ::IsWindowVisible(found);
  });
  // After a timeout `found` may still hold a hidden window, so visibility is checked again.
  return found && ::IsWindowVisible(found) ? found : nullptr;
}

std::optional<INT_PTR> DialogRunner::Result(std::chrono::milliseconds timeout) {
  if (m_result.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return m_result.get();
}

DialogTest::DialogTest()
    : folder(std::filesystem::temp_directory_path() / ("ombrix-dialog-" + std::to_string(::GetCurrentProcessId()))) {
  std::filesystem::create_directories(folder);
}

DialogTest::~DialogTest() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::vector<std::uint8_t> DialogTest::Payload(std::uint32_t size) const {
  std::vector<std::uint8_t> bytes(size);
  // The low byte of i * 7 + 3 alone repeats every 256 bytes; the shifted index makes the next 256
  // differ: byte 0 is 3, byte 256 is 0x703 ^ 1, cut to 2.
  for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) ^ (i >> 8));
  return bytes;
}

std::filesystem::path DialogTest::WriteImage(const std::string& name, std::uint32_t size, std::uint16_t version,
                                             std::uint16_t beta, std::uint32_t productId) {
  // Fields are little-endian: a version of 0x0231 is stored as 31 02 at offset 0. Header bytes not
  // put below stay zero.
  std::vector<std::uint8_t> bytes(28, 0);
  auto put = [&bytes](std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, version, 2);
  put(2, beta, 2);
  put(8, size, 4);
  put(12, productId, 4);
  const std::vector<std::uint8_t> payload = Payload(size);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  const std::filesystem::path path = folder / name;
  // The temporary stream closes at the end of the statement, so the file is closed before its path
  // is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::wstring ExpectedText(int index) {
  std::wstring text;
  WideFromUtf8(LocalizedText(TextSetForLanguage(::GetUserDefaultUILanguage()), index), text);
  return text;
}

namespace {

constexpr DWORD kPrintException = 0x40010006;      // OutputDebugStringA
constexpr DWORD kPrintExceptionWide = 0x4001000A;  // OutputDebugStringW, newer systems

std::mutex g_debugMutex;
std::vector<std::string> g_narrowLines;
std::vector<std::string> g_wideLines;

// Runs on the thread that raised the exception, hence the mutex. A count of zero is turned away
// first, as taking off the terminator would wrap it around.
LONG CALLBACK OnDebugPrint(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->NumberParameters < 2 || record->ExceptionInformation[0] == 0) return EXCEPTION_CONTINUE_SEARCH;
  const std::size_t length = record->ExceptionInformation[0] - 1;  // counts the terminator
  if (record->ExceptionCode == kPrintException) {
    std::lock_guard lock(g_debugMutex);
    g_narrowLines.emplace_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]), length);
  } else if (record->ExceptionCode == kPrintExceptionWide) {
    std::lock_guard lock(g_debugMutex);
    g_wideLines.push_back(
        Utf8FromWide(std::wstring_view(reinterpret_cast<const wchar_t*>(record->ExceptionInformation[1]), length)));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// The lists are global and cleared here, so only one capture may live at a time.
DebugOutputCapture::DebugOutputCapture() {
  {
    std::lock_guard lock(g_debugMutex);
    g_narrowLines.clear();
    g_wideLines.clear();
  }
  m_handler = ::AddVectoredExceptionHandler(1, &OnDebugPrint);
}

DebugOutputCapture::~DebugOutputCapture() {
  if (m_handler) ::RemoveVectoredExceptionHandler(m_handler);
}

std::vector<std::string> DebugOutputCapture::Lines() const {
  std::lock_guard lock(g_debugMutex);
  // A system that raises the wide form passes the same line on in the narrow form as well.
  return g_wideLines.empty() ? g_narrowLines : g_wideLines;
}

}  // namespace ombrix::testing
