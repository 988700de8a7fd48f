// The exchanges with the boot loader on an open device.
#include "device/exchange.h"

#include <array>
#include <memory>
#include <utility>

#include "device/reports.h"

namespace ombrix {

PendingWrites::~PendingWrites() {
  // Each PendingWrite cancels its write and awaits its end as it goes; oldest first.
  for (auto& write : m_writes) write.reset();
}

void PendingWrites::Adopt(std::unique_ptr<PendingWrite> write) {
  if (write) m_writes.push_back(std::move(write));
}

namespace {

class OwnReports final : public ReportPort {
 public:
  IoStatus WriteReport(const HidDevice& device, const Report& report, std::chrono::milliseconds wait,
                       std::unique_ptr<PendingWrite>& pending) override {
    return device.Write(report, wait, pending);
  }
  IoStatus ReadReport(const HidDevice& device, Report& report, std::chrono::milliseconds wait) override {
    return device.Read(report, wait);
  }
};

// Writes one report, a write still in flight handed to `pending`. Whether the write ended in
// time decides nothing: the answer is what counts, and the exchange ends the write before it
// returns.
void WriteReport(ReportPort& reports, const HidDevice& device, const Report& report, PendingWrites& pending) {
  std::unique_ptr<PendingWrite> stillPending;
  reports.WriteReport(device, report, kWriteTimeout, stillPending);
  pending.Adopt(std::move(stillPending));
}

}  // namespace

ReportPort& DeviceReports() {
  static OwnReports reports;  // no state: shared by every thread
  return reports;
}

ExchangeResult ExchangeCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                               std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                               std::uint8_t* answer, ExchangeNotices* tries) {
  return ExchangeCommand(DeviceReports(), device, command, length, param1, param2, data, answer, tries);
}

ExchangeResult ExchangeCommand(ReportPort& reports, const HidDevice& device, std::uint32_t command,
                               std::uint16_t length, std::uint32_t param1, std::uint32_t param2,
                               const std::uint8_t* data, std::uint8_t* answer, ExchangeNotices* tries) {
  ExchangeResult result;  // Gone, no tries: nothing is sent to no device
  if (!device) return result;
  // Built once: every try, and every resend after a discarded answer, writes the same bytes.
  const Report report = BuildCommandReport(command, length, param1, param2, data);
  // Writes that outlast their 10 ms belong to this exchange; leaving this scope cancels them
  // and awaits their end, so nothing is in flight once we return.
  PendingWrites pending;
  // An answer is tied to its request only by the echoed command code. A report still waiting
  // from before this request (an answer that came after its exchange had given up on it, a
  // second answer to a resent request, a stray report) would be taken for the answer to this
  // one, and every later exchange would then read the answer of the one before it. Once per
  // exchange, not before a resend or a further try: by then what waits may be the answer to
  // this very request, written earlier.
  device.DiscardInput();

  int resends = 0;
  bool write = true;
  bool toldNoAnswer = false;  // a try brought nothing and was told of: its answer is news too
  while (result.tries < kSendCommandTries) {
    // Whether the write ended in time decides nothing: the answer is what counts.
    if (write) WriteReport(reports, device, report, pending);
    write = true;
    Report received{};  // zeroed for every read: bytes the device did not send count as 0
    const IoStatus read = reports.ReadReport(device, received, kReadTimeout);
    if (read != IoStatus::Done) {
      ++result.tries;
      result.kind = read == IoStatus::Gone ? ExchangeEnd::Gone : ExchangeEnd::NoAnswer;
      // Only a read that waited out its time is news: a device that is gone fails at once.
      if (read == IoStatus::TimedOut && tries != nullptr) {
        tries->OnNoAnswer({command, result.tries, kSendCommandTries});
        toldNoAnswer = true;
      }
      continue;
    }
    if (!IsAcceptedResponse(received, command)) {
      // Refused: write the same report again without using a try. Not ours (another
      // exchange's echo, a report nobody asked for): pass it over and read on, for the answer
      // to this request is still to come; writing the request again would make the boot loader
      // owe a second answer, which could arrive after the next request's discard and be taken
      // for that request's answer. Neither for ever.
      if (resends == kMaxResends) {
        ++result.tries;  // the try that brought the last of them
        result.status = RefusalStatus(received, command);
        result.kind = result.status != 0 ? ExchangeEnd::Refused : ExchangeEnd::WrongCode;
        return result;
      }
      ++resends;
      write = RefusalStatus(received, command) != 0;
      continue;
    }
    if (answer != nullptr) CopyResponseData(received, answer);
    ++result.tries;
    result.kind = ExchangeEnd::Answered;
    if (toldNoAnswer) tries->OnAnswered({command, result.tries, kSendCommandTries});
    return result;
  }
  return result;
}

ProductIdReply GetDevicePid(const HidDevice& device, ExchangeNotices* tries) {
  std::array<std::uint8_t, kMaxReportData> answer{};  // an answer shorter than 2 bytes reads as 0s
  ProductIdReply reply;
  reply.exchange = ExchangeCommand(device, command_code::kGetDevicePid, 0, 0, 0, nullptr, answer.data(), tries);
  if (reply.exchange.Answered()) reply.productId = GetLe16(answer.data());
  return reply;
}

VersionReply GetDeviceVersion(const HidDevice& device) { return GetDeviceVersion(DeviceReports(), device); }

VersionReply GetDeviceVersion(ReportPort& reports, const HidDevice& device) {
  VersionReply reply;  // Gone, no tries: nothing is sent to no device
  if (!device) return reply;
  const Report request = BuildVersionRequest();
  PendingWrites pending;
  device.DiscardInput();  // as in ExchangeCommand: only answers to this request count
  reply.exchange.kind = ExchangeEnd::NoAnswer;
  while (reply.exchange.tries < kVersionTries) {
    ++reply.exchange.tries;
    WriteReport(reports, device, request, pending);
    // The read's result decides nothing either: a read that timed out leaves the buffer at 0,
    // which is no version answer.
    Report received{};
    reports.ReadReport(device, received, kReadTimeout);
    if (received[0] == kResponseReportId && received[1] == kVersionAnswerMarker) {
      reply.exchange.kind = ExchangeEnd::Answered;
      reply.version = GetLe32(&received[2]);
      return reply;
    }
  }
  return reply;
}

}  // namespace ombrix
