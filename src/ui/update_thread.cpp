#include "ui/update_thread.h"

#include <utility>

#include "ui/globals.h"
#include "ui/update_dlg.h"

DWORD WINAPI UpdateThreadProc(LPVOID /*parameter*/) {
  CUpdateDlg* dialog = g_updateDlg;
  // The job owns the handle from here on; the image, its header, the version and the
  // location are copied now, so nothing the interface thread keeps is read again while the update runs.
  ombrix::UpdateJob job{.device = ombrix::UniqueDevice(dialog->m_hid, g_workerDevice),
                        .image = dialog->m_firmwarePath,
                        .header = dialog->m_header,
                        .deviceVersion = dialog->m_deviceVersion,
                        .location = dialog->m_workerLocation};
  dialog->UpdateWorker(std::move(job));
  // The dialog refuses to close until it has this message, so it is still there.
  dialog->NotifyWorkerEnded();
  return 0;
}
