// The update-running state and the detection that respects it.
#include "update/update_session.h"

namespace ombrix {

Detection UpdateSession::DetectDevice() {
  if (m_updateRunning) {
    m_controls.EnableUpdateButton(false);
    return {};
  }
  Detection detection = m_detection.Detect();
  m_controls.EnableUpdateButton(detection.supported);
  return detection;
}

void UpdateSession::OnUpdateEnded() {
  m_updateRunning = false;
  DetectDevice();
}

}  // namespace ombrix
