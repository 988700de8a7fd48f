#pragma once
// Tracing as decorators of the ports: each passes every call on to the port it wraps, unchanged,
// and records it with its result and the time it ended. Nothing in the core knows a trace is
// being written. The one place that reads the ports' shape for recording.
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ports/clock.h"
#include "ports/device_notices.h"
#include "ports/forwarding_backend.h"
#include "ports/hid_backend.h"
#include "trace/trace_writer.h"

namespace ombrix::trace {

// Where the decorators put their events: the writer, and the time since the tap was made on
// the clock it is given (the undecorated one, so reading it records nothing).
class TraceTap {
 public:
  TraceTap(TraceWriter& writer, Clock& clock) : m_writer(writer), m_clock(clock), m_origin(clock.Now()) {}
  // Stamps the event with the time and writes it. Stamp and write go together, so events of
  // several threads never go back in time from one line to the next.
  void Note(TraceEvent event);
  // The flash address of the last request the calling thread wrote (see RequestAddress): what
  // a notice about its exchange is about.
  std::optional<std::uint32_t> LastRequestAddress();

  // Keeps the report of an update that ran (its JSON object's text) for the run's last line, in
  // the order they end; once kKeptReports are kept, or they would fill more than
  // kKeptReportBytes, the rest are only counted. Any thread.
  void KeepReport(std::string report);
  struct KeptReports {
    std::vector<std::string> reports{};
    std::uint64_t leftOut = 0;
  };
  // What KeepReport kept, handed over once.
  KeptReports TakeReports();

 private:
  struct ThreadState {
    std::uint32_t number = 0;  // the thread's number in the trace
    std::optional<std::uint32_t> requestAddress{};
  };
  std::mutex m_mutex;
  // By each thread's serial (ThreadSerial in the source), never its std::thread::id, which a
  // later thread may get again once the first has ended: the trace would take them for one.
  std::map<std::uint64_t, ThreadState> m_threads;
  TraceWriter& m_writer;
  Clock& m_clock;
  std::chrono::milliseconds m_origin;
  std::mutex m_reportsMutex;
  KeptReports m_reports;
  std::size_t m_reportBytes = 0;
};

// The handles it records are its own (ForwardingBackend's: 1, 2, ... in the order of the
// opens), so a trace names the same devices whatever handles the system gave out.
class TracingBackend final : public ForwardingBackend {
 public:
  // Both must outlive it.
  TracingBackend(HidBackend& inner, TraceTap& tap) : ForwardingBackend(inner), m_tap(tap) {}
  TraceTap& Tap() { return m_tap; }

  std::unique_ptr<InterfaceList> ListInterfaces() override;

 protected:
  DeviceHandle OpenPath(const std::string& path, HidError& error) override;
  bool GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) override;
  void Close(DeviceHandle device) override;
  IoStatus Write(DeviceHandle device, std::span<const std::uint8_t> report, std::chrono::milliseconds timeout,
                 std::unique_ptr<PendingWrite>& pending) override;
  void DiscardInput(DeviceHandle device) override;
  IoStatus Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override;

 private:
  TraceTap& m_tap;
};

// Records every sleep; Now is passed on alone.
class TracingClock final : public Clock {
 public:
  TracingClock(Clock& inner, TraceTap& tap) : m_inner(inner), m_tap(tap) {}
  std::chrono::milliseconds Now() override { return m_inner.Now(); }
  void Sleep(std::chrono::milliseconds duration) override;

 private:
  Clock& m_inner;
  TraceTap& m_tap;
};

// Records each notice, then passes it on (a box that holds the worker holds it after the line
// is on disk).
class TracingNotices final : public DeviceNotices {
 public:
  TracingNotices(DeviceNotices& inner, TraceTap& tap) : m_inner(inner), m_tap(tap) {}
  void OnNoAnswer(const ExchangeNotice& notice) override;
  // Passed on, not recorded: the answer itself is in the trace.
  void OnAnswered(const ExchangeNotice& notice) override { m_inner.OnAnswered(notice); }
  void OnCommandFailed(const CommandFailure& failure) override;

 private:
  DeviceNotices& m_inner;
  TraceTap& m_tap;
};

}  // namespace ombrix::trace
