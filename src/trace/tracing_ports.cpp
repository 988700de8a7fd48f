// The recording decorators: the call first, then its event, so the time is the call's end.
#include "trace/tracing_ports.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "device/reports.h"
#include "trace/report_words.h"

namespace ombrix::trace {
namespace {

// ListInterfaces hands this out in place of the inner list. It owns that list but only borrows the
// tap, which must outlive it.
class TracingList final : public InterfaceList {
 public:
  TracingList(std::unique_ptr<InterfaceList> inner, TraceTap& tap) : m_inner(std::move(inner)), m_tap(tap) {}

  // Every call leaves one event, whatever its result, so the trace also shows the index at which a
  // walk over the interfaces stopped.
  Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
    const Entry entry = m_inner->GetInterface(index, described);
    TraceEvent event = EventOf(EventKind::Interface);
    event.index = index;
    event.entry = entry;
    // For any other result the event carries only the index and the result: `described` is the
    // caller's object and may still hold what an earlier call put there.
    if (entry == Entry::Ok) {
      event.path = described.path;
      event.interfaceNumber = described.interfaceNumber;
      event.carriesBootReports = described.carriesBootReports;
      // An interface without ids keeps its path and number in the event, and both id fields stay
      // as EventOf left them.
      if (described.ids) {
        event.vendorId = described.ids->vendorId;
        event.productId = described.ids->productId;
      }
      event.location = described.location;
    }
    m_tap.Note(std::move(event));
    return entry;
  }

 private:
  std::unique_ptr<InterfaceList> m_inner;
  TraceTap& m_tap;
};

// Turns the failure's kind into a command code, so OnCommandFailed can name the command through
// CommandWord just as OnNoAnswer does. The 0 after the switch is reached only by a value outside
// the listed kinds.
std::uint32_t CommandCodeOf(FailedCommand command) {
  switch (command) {
    case FailedCommand::ProductIdQuery: return command_code::kGetDevicePid;
    case FailedCommand::BlockCrc: return command_code::kCompareBlockCrc;
    case FailedCommand::Erase: return command_code::kEraseFlash;
    case FailedCommand::WritePiece: return command_code::kWriteFirmware;
    case FailedCommand::End: return command_code::kEndUpdate;
  }
  return 0;
}

// These words go into the trace itself, in both the event's `exchange` and its text, so changing
// one changes what a reader of traces has to know. A value outside the five cases is written as
// "gone".
const char* ExchangeWord(ExchangeEnd end) {
  switch (end) {
    case ExchangeEnd::Answered: return "answered";
    case ExchangeEnd::NoAnswer: return "no-answer";
    case ExchangeEnd::Refused: return "refused";
    case ExchangeEnd::WrongCode: return "wrong-code";
    case ExchangeEnd::Gone: return "gone";
  }
  return "gone";
}

// A number of the calling thread's own, never given to another thread of this process.
std::uint64_t ThreadSerial() {
  // One counter serves every tap in the process, and threads holding different taps' locks may
  // reach it at once, hence the atomic. Each thread draws its serial on its first call and keeps
  // it: the first thread gets 1, the next 2.
  static std::atomic<std::uint64_t> last{0};
  thread_local const std::uint64_t serial = ++last;
  return serial;
}

// An address as the trace's words write it: "0x002000".
std::string AddressText(std::uint32_t address) {
  // Six digits are the least, not the most: 0x2000 gives "0x002000", while 0x12345678 keeps all
  // eight. The longest text is ten characters and its terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "0x%06x", address);
  return text;
}

}  // namespace

// The lock is held until the line is written, so threads wait here for each other's output. Record
// takes the writer's own lock inside this one; code that holds the writer's lock must therefore
// not call back into the tap.
void TraceTap::Note(TraceEvent event) {
  const std::lock_guard lock(m_mutex);
  event.time = (m_clock.Now() - m_origin).count();
  // The size already counts the entry just added, so the first thread to note anything is number
  // 1, even if its serial is 7. Entries are never removed; removing one would let a number be
  // given out twice.
  const auto [state, added] = m_threads.try_emplace(ThreadSerial());
  if (added) state->second.number = static_cast<std::uint32_t>(m_threads.size());
  event.thread = state->second.number;
  // Each write replaces the thread's address, whatever the write's status was. This has to come
  // before Record, which takes the event and its report away.
  if (event.kind == EventKind::Write) state->second.requestAddress = RequestAddress(event.report);
  m_writer.Record(std::move(event));
}

// Looks the thread up without adding it: a thread that has noted nothing gets nullopt and uses up
// no number.
std::optional<std::uint32_t> TraceTap::LastRequestAddress() {
  const std::lock_guard lock(m_mutex);
  const auto found = m_threads.find(ThreadSerial());
  return found != m_threads.end() ? found->second.requestAddress : std::nullopt;
}

// Has a lock of its own, so keeping a report does not wait for a trace line being written.
void TraceTap::KeepReport(std::string report) {
  const std::lock_guard lock(m_reportsMutex);
  // The byte limit is tested with the new report included, and one that fills it exactly is still
  // kept. A report refused for its size leaves the total as it was, so a shorter one that ends
  // later may still fit.
  if (m_reports.reports.size() == kKeptReports || m_reportBytes + report.size() > kKeptReportBytes) {
    ++m_reports.leftOut;
    return;
  }
  m_reportBytes += report.size();
  m_reports.reports.push_back(std::move(report));
}

TraceTap::KeptReports TraceTap::TakeReports() {
  const std::lock_guard lock(m_reportsMutex);
  // The byte total must go back to 0 together with the list, or later reports would be measured
  // against texts already handed over.
  m_reportBytes = 0;
  return std::exchange(m_reports, KeptReports{});
}

std::unique_ptr<InterfaceList> TracingBackend::ListInterfaces() {
  std::unique_ptr<InterfaceList> inner = ForwardingBackend::ListInterfaces();
  TraceEvent event = EventOf(EventKind::List);
  // Must be read before `inner` is moved into the wrapper. A failed listing is recorded too, as ok
  // = false, and the caller still gets its nullptr.
  event.ok = inner != nullptr;
  m_tap.Note(std::move(event));
  if (!inner) return nullptr;
  return std::make_unique<TracingList>(std::move(inner), m_tap);
}

DeviceHandle TracingBackend::OpenPath(const std::string& path, HidError& error) {
  const DeviceHandle handle = ForwardingBackend::OpenPath(path, error);
  TraceEvent event = EventOf(EventKind::Open, handle);
  event.path = path;
  // The error goes into the event only when the open failed; beside a valid handle it would say
  // nothing about this call.
  if (handle == kNoDevice) event.openError = error;
  m_tap.Note(std::move(event));
  return handle;
}

bool TracingBackend::GetAttributes(DeviceHandle device, std::uint16_t& vendorId, std::uint16_t& productId) {
  const bool read = ForwardingBackend::GetAttributes(device, vendorId, productId);
  TraceEvent event = EventOf(EventKind::Attributes, device);
  event.ok = read;
  // After a failed read the two ids are whatever the caller passed in, so they are kept out of the
  // trace.
  if (read) {
    event.vendorId = vendorId;
    event.productId = productId;
  }
  m_tap.Note(std::move(event));
  return read;
}

void TracingBackend::Close(DeviceHandle device) {
  ForwardingBackend::Close(device);
  m_tap.Note(EventOf(EventKind::Close, device));
}

// The report is recorded in full even when the write did not end in time. `pending` goes to the
// caller as the wrapped backend filled it, so this event tells the status at the timeout and not
// how the write ended later.
IoStatus TracingBackend::Write(DeviceHandle device, std::span<const std::uint8_t> report,
                               std::chrono::milliseconds timeout, std::unique_ptr<PendingWrite>& pending) {
  const IoStatus status = ForwardingBackend::Write(device, report, timeout, pending);
  TraceEvent event = EventOf(EventKind::Write, device);
  event.report.assign(report.begin(), report.end());
  event.text = DescribeRequest(report);
  event.millis = timeout.count();
  event.io = status;
  m_tap.Note(std::move(event));
  return status;
}

void TracingBackend::DiscardInput(DeviceHandle device) {
  ForwardingBackend::DiscardInput(device);
  m_tap.Note(EventOf(EventKind::Discard, device));
}

IoStatus TracingBackend::Read(DeviceHandle device, std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) {
  const IoStatus status = ForwardingBackend::Read(device, buffer, timeout);
  TraceEvent event = EventOf(EventKind::Read, device);
  event.millis = timeout.count();
  event.io = status;
  // Only a finished read has filled the buffer. Otherwise the event holds just the wait allowed
  // and the status, and no stale bytes pass for an answer.
  if (status == IoStatus::Done) {
    event.report.assign(buffer.begin(), buffer.end());
    event.text = DescribeAnswer(buffer);
  }
  m_tap.Note(std::move(event));
  return status;
}

void TracingClock::Sleep(std::chrono::milliseconds duration) {
  m_inner.Sleep(duration);
  TraceEvent event = EventOf(EventKind::Wait);
  // This is the duration asked for; how long the sleep really took shows in the event's time,
  // which is stamped after it.
  event.millis = duration.count();
  m_tap.Note(std::move(event));
}

void TracingNotices::OnNoAnswer(const ExchangeNotice& notice) {
  TraceEvent event = EventOf(EventKind::Notice);
  event.word = "no-answer";
  event.command = CommandWord(notice.command);
  event.attempt = notice.attempt;
  event.attempts = notice.tries;
  // The exchange wrote its request on this thread just before: the notice is about its address.
  const std::optional<std::uint32_t> address = m_tap.LastRequestAddress();
  // The field reads 0 both for address 0 and for no address. The text keeps them apart: it says
  // "0x000000" for the first and leaves the address out for the second.
  event.address = address.value_or(0);
  // Appended piece by piece: gcc 12 takes a literal joined to a temporary for an overlapping copy.
  std::string text = "no answer to command ";
  text += event.command;
  if (address) {
    text += ' ';
    text += AddressText(*address);
  }
  text += ", try ";
  text += std::to_string(notice.attempt);
  text += " of ";
  text += std::to_string(notice.tries);
  event.text = std::move(text);
  m_tap.Note(std::move(event));
  m_inner.OnNoAnswer(notice);
}

// Unlike OnNoAnswer, this takes the address from the failure itself and not from the thread's last
// write, so the text has one every time, even when it is 0.
void TracingNotices::OnCommandFailed(const CommandFailure& failure) {
  TraceEvent event = EventOf(EventKind::Notice);
  event.word = "command-failed";
  event.command = CommandWord(CommandCodeOf(failure.command));
  event.address = failure.address;
  event.attempt = failure.attempt;
  event.attempts = failure.attempts;
  event.exchange = ExchangeWord(failure.exchange.kind);
  event.status = failure.exchange.status;
  event.text = event.command + " " + AddressText(failure.address) + " failed: " + event.exchange;
  m_tap.Note(std::move(event));
  m_inner.OnCommandFailed(failure);
}

}  // namespace ombrix::trace
