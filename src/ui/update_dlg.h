#pragma once
// CUpdateDlg: the program's one dialog (template 102). It brings together the portable update
// procedure (FirmwareSelection and its bases: detection, the boot loader's commands, the image
// reads, the worker) and implements the interface side of its ports on the dialog's controls:
// message boxes owned by the dialog, the progress bar, the button and the label, the
// file-open dialog, the localized texts, the debugger line and the worker thread.
//
// Threads: everything runs on the interface thread except UpdateWorker, which runs on the
// worker thread and reaches the interface only through ShowMessageBox (a box owned by the
// dialog, raised on the worker thread) and SetProgress (PBM_SETPOS sent to the bar, so the
// interface thread moves it and the worker waits for that).
#include <windows.h>

#include <string>

#include "platform/win32/framework/cdialog.h"
#include "ports/ports.h"
#include "ui/device_services.h"
#include "update/firmware_selection.h"

// Posted by the worker thread to the dialog when UpdateWorker has returned.
inline constexpr UINT WM_UPDATE_WORKER_ENDED = WM_APP + 1;

class CUpdateDlg : public CDialog,
                   private ombrix::MessageSink,
                   private ombrix::ProgressSink,
                   private ombrix::DialogControls,
                   private ombrix::FileChooser,
                   private ombrix::TextSource,
                   private ombrix::WorkerStarter,
                   public ombrix::FirmwareSelection {
 public:
  // On the program's own device side (DefaultDeviceServices).
  explicit CUpdateDlg(CWnd* pParent = nullptr) : CUpdateDlg(pParent, DefaultDeviceServices()) {}
  // On the given device side, which must outlive the dialog.
  CUpdateDlg(CWnd* pParent, const DeviceServices& services);
  ~CUpdateDlg() override = default;

  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  // The text of a localized index in the user's interface language (UTF-8; see
  // LoadLocalizedText for the rules).
  std::string LoadLocalizedString(int index) override;

  // Posts WM_UPDATE_WORKER_ENDED to the dialog; called on the worker thread as its last use
  // of the dialog.
  void NotifyWorkerEnded();

  // The application icon (resource 152) at the system's large-icon size; shared with the
  // system, never destroyed.
  HICON m_hIcon;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter (focus not on the button) and Escape, the close box, Alt+F4: end the dialog, except
  // while an update runs, when they do nothing.
  void OnOK() override;
  void OnCancel() override;

  void OnPaint();
  HCURSOR OnQueryDragIcon();
  HBRUSH OnCtlColor(HDC dc, CWnd* control, UINT ctlColor);
  void OnTimer(UINT_PTR id);
  // WM_UPDATE_WORKER_ENDED: closing is allowed again, then the update procedure's end
  // (detection sets the button anew).
  void OnUpdateWorkerEnded();

 private:
  static ombrix::Ports MakePorts(CUpdateDlg& self, const DeviceServices& services);
  // Greys or restores the close box (the system menu's Close).
  void AllowClosing(bool allow);

  // ombrix::MessageSink: a box owned by the dialog, on the calling thread. Only OK counts as
  // OK: a box that could not be shown answers Cancel.
  ombrix::MessageAnswer ShowMessageBox(std::string_view text, const std::string* caption,
                                       ombrix::MessageButtons buttons) override;
  // ombrix::ProgressSink: PBM_SETPOS sent to the progress bar.
  void SetProgress(int position, const ombrix::ProgressDetail& detail) override;
  // ombrix::DialogControls
  void EnableUpdateButton(bool enabled) override;
  void HideDoneLabel() override;
  // ombrix::FileChooser: GetCurrentDirectoryW into a buffer of `bufferChars`; the file-open
  // dialog (newer style, open mode, default extension "*.*", no initial name, flags
  // OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, the filter given, owned by the dialog).
  std::optional<std::filesystem::path> CurrentFolder(std::size_t bufferChars) override;
  std::optional<std::filesystem::path> ChooseFile(const std::string& filter,
                                                  const std::optional<std::filesystem::path>& initialFolder) override;
  // ombrix::TextSource: OutputDebugStringW.
  void DebugOutput(std::string_view line) override;
  // ombrix::WorkerStarter: g_workerDevice, and CreateThread at UpdateThreadProc.
  void HandOverDevice(ombrix::DeviceHandle device) override;
  bool StartWorker() override;
};
