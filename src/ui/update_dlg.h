#pragma once
// CUpdateDlg: the program's one dialog (template 102). It owns the portable core's components
// (UpdateComponents: the exchange and commands, the image reads, detection, the pre-flight
// check, the worker's procedure; and FirmwareSelection, the button's handler), wired to the
// interface side of their ports, which it implements on the dialog's controls: message boxes
// owned by the dialog, the progress bar, the button and the label, the file-open dialog, the
// localized texts, the debugger line and the worker thread. The detection, the pre-flight
// check and the worker's update reach the boot loader through the dialog's own operations (its
// UpdateCommands): SendCommand, which is the core's exchange over m_hid's WriteReport and
// ReadReport; GetDevicePid and GetDeviceVersion over the same; the six programming commands,
// which are the core's FlashCommands over SendCommand and the dialog's region reads; and m_hid's
// FindDevice. The region reads serve the image of the update under way, which the core's runner
// hands the dialog for as long as the update runs (ServeUpdate).
//
// Threads: everything runs on the interface thread except UpdateWorker, which runs on the
// worker thread and reaches the interface only through ShowMessageBox and OnCommandFailed (boxes
// owned by the dialog, raised on the worker thread) and SetProgress (PBM_SETPOS sent to the
// bar, so the interface thread moves it and the worker waits for that).
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "device/flash_commands.h"
#include "device/update_commands.h"
#include "firmware/firmware_image.h"
#include "platform/win32/framework/cdialog.h"
#include "ports/device_notices.h"
#include "ports/dialog_controls.h"
#include "ports/file_chooser.h"
#include "ports/message_sink.h"
#include "ports/progress_sink.h"
#include "ports/text_source.h"
#include "ports/worker_starter.h"
#include "ui/chid.h"
#include "ui/device_services.h"
#include "update/firmware_selection.h"
#include "update/update_components.h"

// Posted by the worker thread to the dialog when UpdateWorker has returned.
inline constexpr UINT WM_UPDATE_WORKER_ENDED = WM_APP + 1;

// Low 16 bits of the WM_DEVICECHANGE event types that run a detection.
inline constexpr std::uint32_t kDbtDevNodesChanged = 0x0007;
inline constexpr std::uint32_t kDbtDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDbtDeviceRemoveComplete = 0x8004;

class CUpdateDlg : public CDialog,
                   private ombrix::MessageSink,
                   private ombrix::DeviceNotices,
                   private ombrix::ProgressSink,
                   private ombrix::DialogControls,
                   private ombrix::FileChooser,
                   private ombrix::TextSource,
                   private ombrix::WorkerStarter,
                   private ombrix::UpdateCommands,
                   private ombrix::ImageRegions {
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
  // The job handed over, without its controller (which goes through g_workerDevice); the
  // worker thread takes it once as it starts. Null when none is handed over.
  std::unique_ptr<ombrix::UpdateJob> TakeHandedJob() { return std::move(m_handedJob); }

  // The WM_DEVICECHANGE handler: runs DetectDevice for event types (low 16 bits) 7, 0x8000 and
  // 0x8004; ignores every other. Always true.
  bool OnDeviceChange(std::uint32_t eventType, std::uintptr_t eventData);

  // The HID access every exchange of the dialog writes and reads through, and the searches
  // search through (FindDevice); declared before the components, which ask it through the dialog.
  CHid m_hid;
  // The core's components (declared before the names below, which refer into them).
  ombrix::UpdateComponents m_parts;
  ombrix::FirmwareSelection m_selection;

  // The dialog's names for the core's state and operations that its own flow uses. The worker
  // reads none of them: everything it needs is in the job it is handed.
  ombrix::FirmwareHeader& m_header = m_parts.state.m_header;
  // The button's state is all a detection leaves in the dialog: an interface that would not
  // open is skipped without a message, so what the search could not open is not shown here.
  void DetectDevice() { m_parts.session.DetectDevice(); }
  // The command exchange (the core's, 3 tries), over m_hid's reports; each try without an
  // answer told to `tries` (may be null). Shows nothing of its own.
  ombrix::ExchangeResult SendCommand(const ombrix::HidDevice& device, std::uint32_t command, std::uint16_t length,
                                     std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                                     std::uint8_t* answer, ombrix::ExchangeNotices* tries) override;
  // Command 8 through SendCommand: the product id the boot loader reports (0 on failure, after
  // "crc error"), with how the exchange ended.
  ombrix::ProductIdReply GetDevicePid(const ombrix::HidDevice& device) override;
  // The version request (5 tries) over m_hid's reports; shows nothing.
  ombrix::VersionReply GetDeviceVersion(const ombrix::HidDevice& device) override;
  // The six programming commands (FlashCommands' rules) through SendCommand and the region
  // reads below, their failures shown as the update's notices. Called on the worker thread only.
  ombrix::ExchangeResult BeginUpdate(const ombrix::HidDevice& device) override;
  ombrix::ExchangeResult EraseFlash(const ombrix::HidDevice& device, std::uint32_t address) override;
  ombrix::BlockResult WriteFirmware(const ombrix::HidDevice& device, std::uint32_t address,
                                    std::uint16_t length) override;
  ombrix::BlockResult CompareBlockCrc(const ombrix::HidDevice& device, std::uint32_t address,
                                      std::uint32_t length) override;
  ombrix::ExchangeResult EndUpdate(const ombrix::HidDevice& device, ombrix::FirmwareHeader header) override;
  ombrix::ExchangeResult RestartDevice(const ombrix::HidDevice& device) override;
  // The region reads of the image of the update under way (false and nullopt when none is);
  // worker thread only.
  bool ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) override;
  std::optional<std::uint16_t> FirmwareRegionCrc(std::uint32_t address, std::uint32_t length) override;
  void UpdateWorker(ombrix::UpdateJob job) { m_parts.UpdateWorker(std::move(job)); }
  void OnUsbUpdate() { m_selection.OnUsbUpdate(); }
  bool IsUpdateRunning() const { return m_parts.session.IsUpdateRunning(); }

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
  static ombrix::UpdatePorts MakePorts(CUpdateDlg& self, const DeviceServices& services);
  // Greys or restores the close box (the system menu's Close).
  void AllowClosing(bool allow);

  // The job HandOver took, until the worker thread takes it (its controller moved to
  // g_workerDevice by StartWorker).
  std::unique_ptr<ombrix::UpdateJob> m_handedJob;
  // The image and the notices of the update under way (ServeUpdate): the worker thread's, set
  // and cleared by it around the update; null while none runs.
  ombrix::ImageRegions* m_servedImage = nullptr;
  ombrix::DeviceNotices* m_servedNotices = nullptr;

  // The six commands' rules over this dialog's exchange, region reads and served notices.
  ombrix::FlashCommands Commands();

  // ombrix::MessageSink: a box owned by the dialog, on the calling thread. Only OK counts as
  // OK: a box that could not be shown answers Cancel.
  ombrix::MessageAnswer ShowMessageBox(std::string_view text, const std::string* caption,
                                       ombrix::MessageButtons buttons) override;
  // ombrix::DeviceNotices: a failed command's box ("crc error", "eraseFlash error",
  // "writeFirmware error"), as ShowMessageBox shows it without a caption, on the calling
  // thread; returns when it is closed. A try without an answer shows nothing.
  void OnNoAnswer(const ombrix::ExchangeNotice& notice) override;
  void OnCommandFailed(const ombrix::CommandFailure& failure) override;
  // ombrix::ProgressSink: PBM_SETPOS sent to the progress bar.
  void SetProgress(int position, const ombrix::ProgressDetail& detail) override;
  // ombrix::DialogControls
  void EnableUpdateButton(bool enabled) override;
  void HideDoneLabel() override;
  // ombrix::FileChooser: GetCurrentDirectoryW into a buffer of `bufferChars`; the file-open
  // dialog (newer style, open mode, default extension "*.*", no initial name, flags
  // OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, owned by the dialog), its one filter the label
  // followed by "(*.dat)|*.dat||".
  std::optional<std::filesystem::path> CurrentFolder(std::size_t bufferChars) override;
  std::optional<std::filesystem::path> ChooseFile(const std::string& fileTypeLabel,
                                                  const std::optional<std::filesystem::path>& initialFolder) override;
  // ombrix::TextSource: "MessageBox == IDCANCEL\n" through OutputDebugStringW.
  void OnConfirmationCancelled() override;
  // ombrix::WorkerStarter: the job is kept (m_handedJob); StartWorker moves its controller to
  // g_workerDevice and starts UpdateThreadProc, which takes both. When CreateThread fails both
  // are dropped here, the device closed.
  void HandOver(ombrix::UpdateJob job) override;
  bool StartWorker() override;
  // ombrix::UpdateCommands: the search, on m_hid, and the update under way.
  ombrix::DeviceSearch FindDevice(std::uint16_t vendorId, std::uint16_t productId,
                                  const ombrix::DeviceChoice& choice) override;
  void ServeUpdate(ombrix::ImageRegions* image, ombrix::DeviceNotices* notices) override;
};
