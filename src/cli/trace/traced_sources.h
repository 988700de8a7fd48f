#pragma once
// --trace and --replay as sources of controllers. TracedSource wraps the source a command would
// have used and hands out its backend and clock decorated, so that every call is recorded (and
// the notices too: ControllerUpdate decorates them for a traced backend). ReplaySource has no
// controllers at all: its backend and clock answer from a trace.
#include <memory>
#include <optional>

#include "cli/controllers/device_source.h"
#include "trace/replay_ports.h"
#include "trace/tracing_ports.h"
#include "update/update_outcome.h"

namespace ombrix::cli {

class TracedSource final : public DeviceSource {
 public:
  // `inner` and `writer` must outlive it.
  TracedSource(DeviceSource& inner, trace::TraceWriter& writer)
      : m_inner(inner), m_tap(writer, inner.Time()), m_hid(inner.Hid(), m_tap), m_clock(inner.Time(), m_tap) {}

  HidBackend& Hid() override { return m_hid; }
  Clock& Time() override { return m_clock; }
  void StartWatching() override { m_inner.StartWatching(); }
  ChangeWait WaitForChange(std::chrono::milliseconds bound) override;
  trace::TraceTap& Tap() { return m_tap; }

 private:
  DeviceSource& m_inner;
  trace::TraceTap m_tap;
  trace::TracingBackend m_hid;
  trace::TracingClock m_clock;
};

class ReplaySource final : public DeviceSource {
 public:
  explicit ReplaySource(trace::ReplayScript& script) : m_script(script), m_hid(script), m_clock(script) {}

  HidBackend& Hid() override { return m_hid; }
  Clock& Time() override { return m_clock; }
  void StartWatching() override {}
  // What the recording's wait for devices returned.
  ChangeWait WaitForChange(std::chrono::milliseconds bound) override;

 private:
  trace::ReplayScript& m_script;
  trace::ReplayBackend m_hid;
  trace::ReplayClock m_clock;
};

// The notices to give the core: recorded as well when `hid` is a traced backend, else as given.
std::optional<trace::TracingNotices> TracedNotices(HidBackend& hid, DeviceNotices& notices);

// Keeps the report of an update that ran over `hid` for the trace's last line, when `hid` is a
// traced backend; nothing else.
void KeepReport(HidBackend& hid, const UpdateOutcome& report);

}  // namespace ombrix::cli
