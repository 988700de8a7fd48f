#pragma once
// One update's components on a terminal, with the ports every command gives them alike: the
// image read through the C library and no dialog controls; the rest as each command shows
// things. The one place ombrix-update assembles UpdatePorts.
#include "cli/terminal/terminal_ports.h"
#include "cli/trace/traced_sources.h"
#include "firmware/std_image_file.h"
#include "update/update_components.h"

namespace ombrix::cli {

// The ports that differ from command to command. Each must outlive the components.
struct CommandPorts {
  HidBackend& hid;
  Clock& clock;
  TextSource& texts;
  MessageSink& messages;
  ProgressSink& progress;
  DeviceNotices& notices;
};

// Progress that goes nowhere, for a command that starts no update.
class NoProgress final : public ProgressSink {
 public:
  void SetProgress(int, const ProgressDetail&) override {}
};

class TerminalComponents {
 public:
  explicit TerminalComponents(const CommandPorts& ports)
      : m_tracedNotices(TracedNotices(ports.hid, ports.notices)),
        parts(UpdatePorts{.hid = ports.hid, .imageFile = m_imageFile, .messages = ports.messages,
                          .progress = ports.progress, .controls = m_controls, .texts = ports.texts,
                          .clock = ports.clock, .notices = m_tracedNotices ? *m_tracedNotices : ports.notices}) {}
  TerminalComponents(const TerminalComponents&) = delete;
  TerminalComponents& operator=(const TerminalComponents&) = delete;

 private:
  StdImageFile m_imageFile;
  NoControls m_controls;
  std::optional<trace::TracingNotices> m_tracedNotices;  // --trace: the notices recorded too

 public:
  UpdateComponents parts;  // after the ports it refers to
};

}  // namespace ombrix::cli
