#pragma once
// The request/answer exchange with the boot loader and its two identification queries. Each
// returns how its exchange ended (ExchangeResult); a failed product id query is also told to
// the notices port, where the dialog shows "crc error".
#include <cstdint>

#include "device/chid.h"
#include "ports/device_notices.h"
#include "ports/exchange_result.h"
#include "ports/hid_backend.h"

namespace ombrix {

// Tries of one exchange: reads that bring no report each use one.
inline constexpr int kSendCommandTries = 3;
// A refused answer is followed by the same report written again, and a report that is not this
// request's answer is passed over (read on), neither using a try; after this many of them in
// one exchange it gives up. A peer that keeps sending foreign answers must not hold the
// exchange forever.
inline constexpr int kMaxResends = 16;
inline constexpr int kVersionTries = 5;

// Notices nobody wants: for a query whose failures its caller reports in its own way.
DeviceNotices& IgnoredDeviceNotices();

// GetDevicePid's answer: the product id the boot loader reports (answer bytes 0, 1; missing
// bytes count as 0), 0 unless the exchange was answered.
struct ProductIdReply {
  ExchangeResult exchange;
  std::uint16_t productId = 0;
};

// GetDeviceVersion's answer: the version value (version low, beta high), 0 unless answered.
// Its own framing: Answered, NoAnswer after 5 tries (whatever came instead of a version
// answer), or Gone for kNoDevice.
struct VersionReply {
  ExchangeResult exchange;
  std::uint32_t version = 0;
};

class DeviceLink {
 public:
  // `notices` hears of every try of SendCommand that brought no answer and of every failed
  // product id query; it must outlive the link.
  DeviceLink(HidBackend& hid, DeviceNotices& notices) : m_hid(hid), m_notices(notices) {}

  // One exchange: builds the CommandReport once, writes it and reads the answer, up to 3 tries.
  // `data` is null or `length` bytes; `answer` is null or room for 46 bytes. Answered when an
  // accepted answer arrived (its data bytes, at most 46, then copied to `answer`); otherwise
  // why not (see ExchangeEnd). Nothing is sent for kNoDevice (Gone, 0 tries).
  ExchangeResult SendCommand(DeviceHandle device, std::uint32_t command, std::uint16_t length, std::uint32_t param1,
                             std::uint32_t param2, const std::uint8_t* data, std::uint8_t* answer);

  // Command 8. A failed exchange (also for kNoDevice) is told to the notices (ProductIdQuery)
  // before it returns.
  ProductIdReply GetDevicePid(DeviceHandle device);

  // The version request, 5 tries. Tells the notices nothing.
  VersionReply GetDeviceVersion(DeviceHandle device);

  DeviceNotices& Notices() { return m_notices; }

  CHid m_hid;

 private:
  DeviceNotices& m_notices;
};

}  // namespace ombrix
