// The update-running state and the detection that respects it.
#include "update/update_session.h"

namespace ombrix {

void UpdateSession::DetectDevice() {
  if (m_updateRunning) {
    m_controls.EnableUpdateButton(false);
    return;
  }
  m_controls.EnableUpdateButton(m_detection.Detect().supported);
}

void UpdateSession::OnUpdateEnded() {
  m_updateRunning = false;
  DetectDevice();
}

}  // namespace ombrix
