#include "device/device_link.h"

#include <array>

#include "device/command_texts.h"
#include "device/reports.h"

namespace ombrix {

ExchangeNotices& IgnoredExchangeNotices() {
  struct Ignored final : ExchangeNotices {
    void OnNoAnswer(const ExchangeNotice&) override {}
  };
  static Ignored ignored;  // keeps no state: one for every link and thread
  return ignored;
}

DeviceLink::DeviceLink(HidBackend& hid, MessageSink& messages, ExchangeNotices& notices)
    : m_hid(hid), m_messages(messages), m_notices(notices) {}

MessageAnswer DeviceLink::ShowMessage(const char* text) {
  // No caption of our own: the box shows the application's title, with one OK button.
  return m_messages.ShowMessageBox(text, nullptr, MessageButtons::Ok);
}

bool DeviceLink::SendCommand(DeviceHandle device, std::uint32_t command, std::uint16_t length,
                             std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                             std::uint8_t* answer) {
  if (device == kNoDevice) return false;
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
  m_hid.DiscardInput(device);

  int triesLeft = kSendCommandTries;
  int resends = 0;
  while (triesLeft > 0) {
    // Whether the write ended in time decides nothing: the answer is what counts.
    m_hid.WriteReport(device, report.data(), report.size(), pending);
    Report received{};  // zeroed for every read: bytes the device did not send count as 0
    IoStatus read = IoStatus::Done;
    if (m_hid.ReadReport(device, received.data(), received.size(), &read) != 1) {
      --triesLeft;
      // Only a read that waited out its time is news: a device that is gone fails at once.
      if (read == IoStatus::TimedOut)
        m_notices.OnNoAnswer({command, kSendCommandTries - triesLeft, kSendCommandTries});
      continue;
    }
    if (!IsAcceptedResponse(received, command)) {
      // Not ours (another exchange's echo) or refused: write the same report again without
      // using a try, but not for ever.
      if (resends == kMaxResends) return false;
      ++resends;
      continue;
    }
    if (answer != nullptr) CopyResponseData(received, answer);
    return true;
  }
  return false;
}

std::uint16_t DeviceLink::GetDevicePid(DeviceHandle device) {
  std::array<std::uint8_t, kMaxReportData> answer{};  // an answer shorter than 2 bytes reads as 0s
  if (!SendCommand(device, command_code::kGetDevicePid, 0, 0, 0, nullptr, answer.data())) {
    ShowMessage(kCrcErrorText);
    return 0;
  }
  return GetLe16(answer.data());
}

std::uint32_t DeviceLink::GetDeviceVersion(DeviceHandle device) {
  if (device == kNoDevice) return 0;
  const Report request = BuildVersionRequest();
  PendingWrites pending;
  m_hid.DiscardInput(device);  // as in SendCommand: only answers to this request count
  for (int attempt = 0; attempt < kVersionTries; ++attempt) {
    m_hid.WriteReport(device, request.data(), request.size(), pending);
    // The read's result decides nothing either: a read that timed out leaves the buffer at 0,
    // which is no version answer.
    Report received{};
    m_hid.ReadReport(device, received.data(), received.size());
    if (received[0] == kResponseReportId && received[1] == kVersionAnswerMarker) return GetLe32(&received[2]);
  }
  return 0;
}

}  // namespace ombrix
