// The update dialog: the core wired to its controls, its message handlers and the worker's end.
#include "ui/update_dlg.h"

#include <commctrl.h>

#include <iterator>
#include <utility>

#include "device/command_exchange.h"
#include "device/exchange.h"
#include "platform/win32/framework/cwinapp.h"
#include "texts/localized_texts.h"
#include "ui/globals.h"
#include "ui/localized_string.h"
#include "ui/resource.h"

// Makes the dialog five of the ports at once: messages, progress, controls, texts and notices. The
// constructor calls this while members are still being built, so the ports may only be bound here,
// not used.
ombrix::UpdatePorts CUpdateDlg::MakePorts(CUpdateDlg& self, const DeviceServices& services) {
  // The interface bases are complete by now: every base comes before the members.
  return ombrix::UpdatePorts{.hid = services.hid, .imageFile = services.imageFile, .messages = self,
                             .progress = self, .controls = self, .texts = self, .clock = services.clock,
                             .notices = self};
}

// Members are built in the order the class declares them, whatever the order here: m_parts must be
// declared before m_selection, which is given it. The objects behind `services` must outlive the
// dialog, as m_hid keeps a pointer to the backend. The icon is a shared one from LoadIconW, so
// nothing destroys it.
CUpdateDlg::CUpdateDlg(CWnd* pParent, const DeviceServices& services)
    : CDialog(IDD_UPDATE_DIALOG, pParent),
      m_hid(services.hid),
      m_parts(MakePorts(*this, services), *this),
      m_selection(m_parts, *this, *this),
      m_hIcon(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

// Messages not listed here are left to CDialog's map, named as the base below.
// WM_UPDATE_WORKER_ENDED is the program's own message, by which the worker's end reaches the
// interface thread.
const MessageMap* CUpdateDlg::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {
      OnMessage<CUpdateDlg, &CUpdateDlg::OnPaint>(WM_PAINT),
      OnMessage<CUpdateDlg, &CUpdateDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
      OnMessage<CUpdateDlg, &CUpdateDlg::OnDeviceChange>(WM_DEVICECHANGE),
      OnCtlColorMessage<CUpdateDlg, &CUpdateDlg::OnCtlColor>(),
      OnMessage<CUpdateDlg, &CUpdateDlg::OnTimer>(WM_TIMER),
      OnCommand<CUpdateDlg, &CUpdateDlg::OnUsbUpdate>(IDC_UPDATE_BUTTON, BN_CLICKED),
      OnMessage<CUpdateDlg, &CUpdateDlg::OnUpdateWorkerEnded>(WM_UPDATE_WORKER_ENDED),
  };
  static const MessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
  return &map;
}

void CUpdateDlg::DoDataExchange(CDataExchange* /*pDX*/) {
  // No member is bound to a control: the controls are reached through the g_ globals.
}

// The order matters: the port methods use the g_ controls without a null check, so all of them
// must be set before DetectDevice, which comes last.
BOOL CUpdateDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  g_updateButton = GetDlgItem(IDC_UPDATE_BUTTON);
  g_progressBar = GetDlgItem(IDC_PROGRESS);
  g_doneLabel = GetDlgItem(IDC_DONE_LABEL);
  g_doneLabel->ShowWindow(SW_HIDE);
  g_doneLabel->SetWindowText(LoadLocalizedText(ombrix::TextIndex(ombrix::TextId::Done)));

  g_hintLabel = GetDlgItem(IDC_HINT);
  g_hintLabel->SetWindowText(LoadLocalizedText(ombrix::TextIndex(ombrix::TextId::Hint)));

  // The range travels as two 16-bit halves, low end 0 and high end 100, so the position
  // SetProgress sends is a percentage.
  g_progressBar->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  g_progressBar->SendMessage(PBM_SETPOS, 0, 0);

  m_header = ombrix::FirmwareHeader{};

  g_updateButton->SetWindowText(LoadLocalizedText(ombrix::TextIndex(ombrix::TextId::UpdateButton)));
  SetWindowText(LoadLocalizedText(ombrix::TextIndex(ombrix::TextId::Title)));

  // The worker's side can reach the dialog only through this pointer, so it is set before a
  // detection could lead to anything that needs it.
  g_updateDlg = this;
  // Still hidden: a "crc error" from the detection shows before the dialog does.
  DetectDevice();
  return TRUE;
}

// Enter sends IDOK to a dialog whether or not it has an OK button, so this way out has to be shut
// during an update as well.
void CUpdateDlg::OnOK() {
  if (IsUpdateRunning()) return;
  CDialog::OnOK();
}

// Escape arrives here without passing the system menu, so greying its Close item (AllowClosing)
// would not be enough to keep the dialog open.
void CUpdateDlg::OnCancel() {
  // The worker uses the dialog, its window and the progress bar until it has ended.
  if (IsUpdateRunning()) return;
  CDialog::OnCancel();
}

void CUpdateDlg::OnPaint() {
  // The base call must come before BeginPaint, which marks the area as painted and would leave the
  // normal painting nothing to draw.
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int iconWidth = ::GetSystemMetrics(SM_CXICON);
  const int iconHeight = ::GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(&client);
  // The + 1 rounds an odd remainder up: a 37-pixel client and a 32-pixel icon give (37 - 32 + 1) /
  // 2 = 3, while 36 pixels give 2.
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  ::DrawIcon(dc, x, y, m_hIcon);
  ::EndPaint(m_hWnd, &paint);
}

// Windows uses one handle type for icons and cursors, so the dialog's icon can be returned as it
// is.
HCURSOR CUpdateDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

HBRUSH CUpdateDlg::OnCtlColor(HDC dc, CWnd* control, UINT ctlColor) {
  return CDialog::OnCtlColor(dc, control, ctlColor);
}

void CUpdateDlg::OnTimer(UINT_PTR id) { CDialog::OnTimer(id); }

// Runs on the interface thread and undoes the AllowClosing(false) of StartWorker. Closing is
// allowed again first, whatever the session goes on to do.
void CUpdateDlg::OnUpdateWorkerEnded() {
  AllowClosing(true);
  m_parts.session.OnUpdateEnded();
}

bool CUpdateDlg::OnDeviceChange(std::uint32_t eventType, std::uintptr_t /*eventData*/) {
  // Only the low 16 bits hold the event. Its data is ignored, so the events do not tell which
  // device changed: each of the three starts a full detection, and one plug-in can cause several
  // in a row.
  switch (eventType & 0xFFFFU) {
    case kDbtDevNodesChanged:
    case kDbtDeviceArrival:
    case kDbtDeviceRemoveComplete:
      DetectDevice();
      break;
    default:
      break;
  }
  // For the events that ask permission, such as a device's removal, true grants it.
  return true;
}

void CUpdateDlg::AllowClosing(bool allow) {
  // FALSE asks for this window's own copy of the menu, which may be changed. The greyed item is
  // what the user sees; OnOK and OnCancel do the actual refusing. Without a system menu there is
  // nothing to do.
  if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
    ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (allow ? MF_ENABLED : MF_GRAYED));
  }
}

// Either way OnUpdateWorkerEnded runs on the thread that owns the window, not on the caller's. The
// post is tried first because it returns at once, while SendMessage waits until the handler is
// done.
void CUpdateDlg::NotifyWorkerEnded() {
  if (PostMessage(WM_UPDATE_WORKER_ENDED)) return;
  // Only a full message queue refuses a post; the dialog must hear of the end all the same,
  // or it would never close again. The interface thread never waits for the worker, so
  // waiting for it here cannot deadlock.
  SendMessage(WM_UPDATE_WORKER_ENDED);
}

ombrix::DeviceSearch CUpdateDlg::FindDevice(std::uint16_t vendorId, std::uint16_t productId,
                                            const ombrix::DeviceChoice& choice) {
  ombrix::HidDevice device;
  ombrix::DeviceSearch search;
  // CHid delivers the device apart from the rest of the search, so it is put back to make the
  // result whole. A return of 1 guarantees that `found` has a value; without that check the access
  // would be undefined.
  if (m_hid.FindDevice(&device, vendorId, productId, choice, &search) == 1) search.found->device = std::move(device);
  return search;
}

// Both pointers are borrowed and must stay valid until the next call replaces them. With null
// ones, image reads fail, CRCs come back empty and notices go to the dialog.
void CUpdateDlg::ServeUpdate(ombrix::ImageRegions* image, ombrix::DeviceNotices* notices) {
  m_servedImage = image;
  m_servedNotices = notices;
}

ombrix::ExchangeResult CUpdateDlg::SendCommand(const ombrix::HidDevice& device, std::uint32_t command,
                                               std::uint16_t length, std::uint32_t param1, std::uint32_t param2,
                                               const std::uint8_t* data, std::uint8_t* answer,
                                               ombrix::ExchangeNotices* tries) {
  // The exchange sends and receives through m_hid's WriteReport and ReadReport; the dialog adds no
  // waits or tries of its own.
  return ombrix::ExchangeCommand(m_hid, device, command, length, param1, param2, data, answer, tries);
}

ombrix::ProductIdReply CUpdateDlg::GetDevicePid(const ombrix::HidDevice& device) {
  // The namespace is needed, as the plain name would find this method again. Notices go to the
  // dialog itself here, even while ServeUpdate has set others.
  return ombrix::GetDevicePid(*this, device, static_cast<ombrix::DeviceNotices&>(*this));
}

ombrix::VersionReply CUpdateDlg::GetDeviceVersion(const ombrix::HidDevice& device) {
  return ombrix::GetDeviceVersion(m_hid, device);
}

ombrix::FlashCommands CUpdateDlg::Commands() {
  // Outside an update (never, as the worker alone sends these) a failure is still shown.
  ombrix::DeviceNotices& notices = m_servedNotices != nullptr ? *m_servedNotices : *this;
  // Built anew for each command, so the next command picks up whatever ServeUpdate has set since.
  // The served notices must live until that command returns.
  return ombrix::FlashCommands(*this, *this, notices);
}

ombrix::ExchangeResult CUpdateDlg::BeginUpdate(const ombrix::HidDevice& device) { return Commands().BeginUpdate(device); }

ombrix::ExchangeResult CUpdateDlg::EraseFlash(const ombrix::HidDevice& device, std::uint32_t address) {
  return Commands().EraseFlash(device, address);
}

// The length has 16 bits, so one call covers at most 65535 bytes; CompareBlockCrc takes 32 bits
// and can check a longer stretch.
ombrix::BlockResult CUpdateDlg::WriteFirmware(const ombrix::HidDevice& device, std::uint32_t address,
                                              std::uint16_t length) {
  return Commands().WriteFirmware(device, address, length);
}

ombrix::BlockResult CUpdateDlg::CompareBlockCrc(const ombrix::HidDevice& device, std::uint32_t address,
                                                std::uint32_t length) {
  return Commands().CompareBlockCrc(device, address, length);
}

ombrix::ExchangeResult CUpdateDlg::EndUpdate(const ombrix::HidDevice& device, ombrix::FirmwareHeader header) {
  return Commands().EndUpdate(device, header);
}

ombrix::ExchangeResult CUpdateDlg::RestartDevice(const ombrix::HidDevice& device) {
  return Commands().RestartDevice(device);
}

bool CUpdateDlg::ReadFirmwareRegion(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer) {
  // Without a served image this returns false and leaves the buffer untouched, so a caller must
  // check the result before using the bytes.
  return m_servedImage != nullptr && m_servedImage->ReadFirmwareRegion(address, length, buffer);
}

std::optional<std::uint16_t> CUpdateDlg::FirmwareRegionCrc(std::uint32_t address, std::uint32_t length) {
  // An empty result, not 0, because 0 is a CRC that real data can have.
  if (m_servedImage == nullptr) return std::nullopt;
  return m_servedImage->FirmwareRegionCrc(address, length);
}
