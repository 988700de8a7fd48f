#pragma once
// All ports of the core in one place. A front end fills in what it has; each core class uses
// only the ports its operations need (a test leaves the others null).
#include "ports/clock.h"
#include "ports/dialog_controls.h"
#include "ports/file_chooser.h"
#include "ports/hid_backend.h"
#include "ports/image_file.h"
#include "ports/message_sink.h"
#include "ports/progress_sink.h"
#include "ports/text_source.h"
#include "ports/worker_starter.h"

namespace ombrix {

struct Ports {
  HidBackend* hid = nullptr;
  ImageFile* imageFile = nullptr;
  MessageSink* messages = nullptr;
  ProgressSink* progress = nullptr;
  DialogControls* controls = nullptr;
  FileChooser* chooser = nullptr;
  TextSource* texts = nullptr;
  WorkerStarter* worker = nullptr;
  Clock* clock = nullptr;
};

}  // namespace ombrix
