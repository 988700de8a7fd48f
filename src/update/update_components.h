#pragma once
// The core's components wired to one front end's ports: what a front end owns to run
// detections, pre-flight checks and updates. Each component takes references to exactly the
// ports it needs; this only builds them in the order they depend on each other.
//
//   DeviceLink (SendCommand, GetDevicePid, GetDeviceVersion, search) hid, notices
//   ImageSource (Load: the one read of an image per update)          imageFile
//   DeviceDetection (Detect, without regard to an update)            link or the front end's UpdateCommands
//   UpdateSession (the update-running state; DetectDevice: the button) detection, controls
//   PreflightCheck (Examine, through BuildUpdateJob)                 as detection, source
//   UpdateProcedure (Run: one update, its report)                    link, progress, clock (and the
//                    front end's UpdateCommands for everything the update sends)
//
// An update serves its own job's image (a FirmwareImage over it, handed to the front end's
// commands for the length of the update), and reads no state and no file.
//
// The update button's handler (FirmwareSelection) comes on top, with the chooser and the worker.
#include <utility>

#include "device/device_detection.h"
#include "device/device_link.h"
#include "ports/clock.h"
#include "ports/device_notices.h"
#include "ports/dialog_controls.h"
#include "ports/hid_backend.h"
#include "ports/image_file.h"
#include "ports/message_sink.h"
#include "ports/progress_sink.h"
#include "ports/text_source.h"
#include "update/image_source.h"
#include "update/preflight_check.h"
#include "update/update_session.h"
#include "update/update_state.h"
#include "update/update_worker.h"

namespace ombrix {

// The ports the components need, as references: a front end that lacks one does not compile.
// The front end owns them; they must outlive the components.
struct UpdatePorts {
  HidBackend& hid;
  ImageFile& imageFile;
  MessageSink& messages;
  ProgressSink& progress;
  DialogControls& controls;
  TextSource& texts;
  Clock& clock;
  // Each try without an answer and each failed command, as it happens (the dialog's
  // "crc error", "eraseFlash error", "writeFirmware error" boxes).
  DeviceNotices& notices;
};

class UpdateComponents {
 public:
  // The detection and the check ask the boot loader through `link`.
  explicit UpdateComponents(const UpdatePorts& frontEnd) : UpdateComponents(frontEnd, nullptr) {}
  // The detection, the check and the update ask it through `commands` (the dialog's names),
  // which must outlive the components.
  UpdateComponents(const UpdatePorts& frontEnd, UpdateCommands& commands) : UpdateComponents(frontEnd, &commands) {}
  UpdateComponents(const UpdateComponents&) = delete;
  // The dialog's worker: the update, then its result box (see ombrix::UpdateWorker).
  UpdateOutcome UpdateWorker(UpdateJob job) { return ombrix::UpdateWorker(procedure, ports.messages, std::move(job)); }
  UpdateComponents& operator=(const UpdateComponents&) = delete;

  const UpdatePorts ports;
  UpdateState state;  // the interface thread's: the dialog's names for the chosen image
  DeviceLink link;
  ImageSource source;
  DeviceDetection detection;
  UpdateSession session;
  PreflightCheck preflight;
  UpdateProcedure procedure;

 private:
  UpdateComponents(const UpdatePorts& frontEnd, UpdateCommands* commands)
      : ports(frontEnd),
        link(ports.hid, ports.notices),
        source(ports.imageFile),
        detection(commands != nullptr ? static_cast<BootLoaderPort&>(*commands) : link),
        session(detection, ports.controls),
        preflight(commands != nullptr ? static_cast<BootLoaderPort&>(*commands) : link, source),
        procedure(commands != nullptr ? UpdateProcedure(link, *commands, ports.progress, ports.clock)
                                      : UpdateProcedure(link, ports.progress, ports.clock)) {}
};

}  // namespace ombrix
