#pragma once
// The request/answer exchange with the boot loader and its two identification queries.
#include <cstdint>

#include "device/chid.h"
#include "ports/hid_backend.h"
#include "ports/message_sink.h"
#include "ports/progress_sink.h"

namespace ombrix {

// Tries of one exchange: reads that bring no report each use one.
inline constexpr int kSendCommandTries = 3;
// Answers that fail a test are discarded and the report written again without using a try;
// after this many such resends in one exchange it gives up. A peer that keeps sending foreign
// answers must not hold the exchange forever.
inline constexpr int kMaxResends = 16;
inline constexpr int kVersionTries = 5;

// Notices nobody wants: the exchange's default.
ExchangeNotices& IgnoredExchangeNotices();

class DeviceLink {
 public:
  // `messages` shows the boxes of failed commands; `notices` hears of every try of SendCommand
  // that brought no answer. Both must outlive the link.
  DeviceLink(HidBackend& hid, MessageSink& messages, ExchangeNotices& notices = IgnoredExchangeNotices());

  // One exchange: builds the CommandReport once, writes it and reads the answer, up to 3 tries.
  // `data` is null or `length` bytes; `answer` is null or room for 46 bytes. True when an
  // accepted answer arrived (its data bytes, at most 46, then copied to `answer`).
  // Nothing is sent for kNoDevice. Shows no message.
  bool SendCommand(DeviceHandle device, std::uint32_t command, std::uint16_t length, std::uint32_t param1,
                   std::uint32_t param2, const std::uint8_t* data, std::uint8_t* answer);

  // Command 8. The product id the boot loader reports (answer bytes 0, 1; missing bytes count
  // as 0); on failure shows "crc error" and returns 0.
  std::uint16_t GetDevicePid(DeviceHandle device);

  // The version request, 5 tries. The version value (version low, beta high); 0 when no
  // version answer came, or at once for kNoDevice. Shows no message.
  std::uint32_t GetDeviceVersion(DeviceHandle device);

  // A box with `text`, the application's title and one OK button; waits until it is closed.
  MessageAnswer ShowMessage(const char* text);

  CHid m_hid;

 private:
  MessageSink& m_messages;
  ExchangeNotices& m_notices;
};

}  // namespace ombrix
