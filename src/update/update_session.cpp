/*
 * Gates detection behind the update-running flag, which OnUpdateEnded clears first so its
 * DetectDevice call gets through.
 */
#include "update/update_session.h"

namespace ombrix {

void UpdateSession::DetectDevice() {
  if (m_updateRunning) {
    m_controls.EnableUpdateButton(false);
    return;
  }
  m_detection.DetectDevice();
}

void UpdateSession::OnUpdateEnded() {
  m_updateRunning = false;
  DetectDevice();
}

}  // namespace ombrix
