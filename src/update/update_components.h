#pragma once
// The core's components wired to one front end's ports: what a front end owns to run
// detections, pre-flight checks and updates. Each component takes references to exactly the
// ports it needs; this only builds them in the order they depend on each other.
//
//   DeviceLink (m_hid, SendCommand, GetDevicePid, GetDeviceVersion)   hid, messages
//   FirmwareImage (ReadFirmwareRegion, FirmwareRegionCrc)            imageFile, state.m_firmwarePath
//   FlashCommands (BeginUpdate ... RestartDevice)                    link, image
//   DeviceDetection (DetectDevice, without regard to an update)     link, controls
//   UpdateSession (the update-running state; DetectDevice)           detection, controls
//   PreflightCheck (Examine)                                         link, imageFile, texts, state
//   UpdateProcedure (Run, UpdateWorker)                              link, commands, progress, clock, state
//
// The update button's handler (FirmwareSelection) comes on top, with the chooser and the worker.
#include "device/device_detection.h"
#include "device/device_link.h"
#include "device/flash_commands.h"
#include "firmware/firmware_image.h"
#include "ports/clock.h"
#include "ports/dialog_controls.h"
#include "ports/hid_backend.h"
#include "ports/image_file.h"
#include "ports/message_sink.h"
#include "ports/progress_sink.h"
#include "ports/text_source.h"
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
  ExchangeNotices& notices = IgnoredExchangeNotices();
};

class UpdateComponents {
 public:
  explicit UpdateComponents(const UpdatePorts& frontEnd)
      : ports(frontEnd),
        link(ports.hid, ports.messages, ports.notices),
        image(ports.imageFile, state.m_firmwarePath),
        commands(link, image),
        detection(link, ports.controls),
        session(detection, ports.controls),
        preflight(link, ports.imageFile, ports.texts, state),
        procedure(link, commands, ports.progress, ports.clock, state) {}
  UpdateComponents(const UpdateComponents&) = delete;
  UpdateComponents& operator=(const UpdateComponents&) = delete;

  const UpdatePorts ports;
  UpdateState state;  // shared by the interface thread and the worker: see its rule
  DeviceLink link;
  FirmwareImage image;
  FlashCommands commands;
  DeviceDetection detection;
  UpdateSession session;
  PreflightCheck preflight;
  UpdateProcedure procedure;
};

}  // namespace ombrix
