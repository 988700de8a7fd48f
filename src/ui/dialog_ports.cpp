// The interface side of the update procedure's ports, on the dialog's controls.
#include <windows.h>
#include <commctrl.h>

#include <utility>
#include <vector>

#include "device/command_texts.h"
#include "platform/win32/framework/cfiledialog.h"
#include "platform/win32/utf8.h"
#include "update/debugger_line.h"
#include "ui/globals.h"
#include "ui/localized_string.h"
#include "ui/update_dlg.h"
#include "ui/update_thread.h"

namespace {

// The chooser offers the image files in the platform's filter notation: text 3 is the label,
// and this follows it.
constexpr char kImageFilterPattern[] = "(*.dat)|*.dat||";

// Our texts are valid UTF-8; should one not be, it is shown with U+FFFD rather than dropped.
std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  if (ombrix::WideFromUtf8(utf8, wide)) return wide;
  wide.clear();
  for (const char c : utf8) wide += static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'\xFFFD';
  return wide;
}

}  // namespace

std::string CUpdateDlg::LoadLocalizedString(int index) {
  return ombrix::Utf8FromWide(LoadLocalizedText(index).Str());
}

ombrix::MessageAnswer CUpdateDlg::ShowMessageBox(std::string_view text, const std::string* caption,
                                                 ombrix::MessageButtons buttons) {
  const std::wstring wideText = Wide(text);
  const std::wstring wideCaption = caption ? Wide(*caption) : std::wstring();
  const UINT type = buttons == ombrix::MessageButtons::OkCancel ? MB_OKCANCEL : MB_OK;
  const int answer = MessageBox(wideText.c_str(), caption ? wideCaption.c_str() : nullptr, type);
  return answer == IDOK ? ombrix::MessageAnswer::Ok : ombrix::MessageAnswer::Cancel;
}

void CUpdateDlg::OnNoAnswer(const ombrix::ExchangeNotice& /*notice*/) {}

void CUpdateDlg::OnCommandFailed(const ombrix::CommandFailure& failure) {
  // The dialog has never had a box for a refused end: its result box tells that the update
  // failed, right after.
  if (failure.command == ombrix::FailedCommand::End) return;
  // The same box as every device message: the application's title, one OK button. A piece is
  // sent again only once it has been closed.
  ShowMessageBox(ombrix::CommandFailureText(failure.command), nullptr, ombrix::MessageButtons::Ok);
}

void CUpdateDlg::SetProgress(int position, const ombrix::ProgressDetail& /*detail*/) {
  ::SendMessageW(g_progressBar->m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CUpdateDlg::EnableUpdateButton(bool enabled) { g_updateButton->EnableWindow(enabled ? TRUE : FALSE); }

void CUpdateDlg::HideDoneLabel() { g_doneLabel->ShowWindow(SW_HIDE); }

std::optional<std::filesystem::path> CUpdateDlg::CurrentFolder(std::size_t bufferChars) {
  std::vector<wchar_t> buffer(bufferChars);
  const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  // 0: it failed; bufferChars or more: it did not fit and the buffer holds nothing.
  if (length == 0 || length >= bufferChars) return std::nullopt;
  return std::filesystem::path(std::wstring(buffer.data(), length));
}

std::optional<std::filesystem::path> CUpdateDlg::ChooseFile(const std::string& fileTypeLabel,
                                                            const std::optional<std::filesystem::path>& initialFolder) {
  const std::wstring wideFilter = Wide(fileTypeLabel + kImageFilterPattern);
  CFileDialog dialog(TRUE, L"*.*", L"", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, wideFilter.c_str(), this, 0, TRUE);
  const std::wstring folder = initialFolder ? initialFolder->wstring() : std::wstring();
  if (!folder.empty()) dialog.m_ofn.lpstrInitialDir = folder.c_str();
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return std::filesystem::path(dialog.GetPathName().Str());
}

void CUpdateDlg::OnConfirmationCancelled() { ::OutputDebugStringW(Wide(kCancelDebugLine).c_str()); }

void CUpdateDlg::HandOver(ombrix::UpdateJob job) {
  // Everything the worker needs, the controller and its location with it, goes in the job,
  // which the worker takes once as it starts: it reads nothing else of the dialog's state.
  m_handedJob = std::make_unique<ombrix::UpdateJob>(std::move(job));
}

bool CUpdateDlg::StartWorker() {
  if (!m_handedJob) return false;
  // Closed again when the worker tells us it has ended (OnUpdateWorkerEnded).
  AllowClosing(false);
  // The hand-over, complete before the thread exists: it reads both as its first action.
  g_workerDevice = std::move(m_handedJob->device);
  HANDLE thread = ::CreateThread(nullptr, 0, &UpdateThreadProc, nullptr, 0, nullptr);
  if (!thread) {
    // Nobody will take the job: dropping it closes its device.
    g_workerDevice.Close();
    m_handedJob.reset();
    AllowClosing(true);
    return false;
  }
  // Nothing waits for the worker or keeps its handle: it tells the dialog when it ends.
  ::CloseHandle(thread);
  return true;
}
