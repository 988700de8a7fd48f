#pragma once
// The request/answer exchanges with the boot loader on an open device: the command exchange
// the product id query and the version request. DeviceLink and the controller queries are built on them.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/report_port.h"
#include "ports/device_notices.h"
#include "ports/exchange_result.h"
#include "ports/hid_backend.h"

namespace ombrix {

inline constexpr std::chrono::milliseconds kWriteTimeout{10};
inline constexpr std::chrono::milliseconds kReadTimeout{3000};

// The writes of one exchange that had not ended within their 10 ms. They belong to the
// exchange (SendCommand, GetDeviceVersion) that issued them; destroying this cancels each and
// awaits its end, so an exchange declares it first and returns with nothing in flight.
class PendingWrites {
 public:
  PendingWrites() = default;
  PendingWrites(const PendingWrites&) = delete;
  PendingWrites& operator=(const PendingWrites&) = delete;
  ~PendingWrites();
  void Adopt(std::unique_ptr<PendingWrite> write);
  std::size_t Count() const { return m_writes.size(); }

 private:
  std::vector<std::unique_ptr<PendingWrite>> m_writes;
};

// Tries of one exchange: reads that bring no report each use one.
inline constexpr int kSendCommandTries = 3;
// A refused answer is followed by the same report written again, and a report that is not this
// request's answer is passed over (read on), neither using a try; after this many of them in
// one exchange it gives up. A peer that keeps sending foreign answers must not hold the
// exchange forever.
inline constexpr int kMaxResends = 16;
inline constexpr int kVersionTries = 5;

// One command exchange: builds the CommandReport once, writes it and reads the answer, up to 3
// tries. `data` is null or `length` bytes; `answer` is null or room for 46 bytes. Answered when
// an accepted answer arrived (its data bytes, at most 46, then copied to `answer`); otherwise
// why not (see ExchangeEnd). Nothing is sent to an empty device (Gone, 0 tries). `tries`, when
// given, hears of every try whose read waited out its time; a caller that reports a failure in
// its own way passes none. Every report goes through `reports` (waits of 10 ms for a write,
// 3000 ms for a read); the form without it uses the device's own (DeviceReports).
ExchangeResult ExchangeCommand(ReportPort& reports, const HidDevice& device, std::uint32_t command,
                               std::uint16_t length, std::uint32_t param1, std::uint32_t param2,
                               const std::uint8_t* data, std::uint8_t* answer, ExchangeNotices* tries);
ExchangeResult ExchangeCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                               std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                               std::uint8_t* answer, ExchangeNotices* tries);

// GetDevicePid's answer: the product id the boot loader reports (answer bytes 0, 1; missing
// bytes count as 0), 0 unless the exchange was answered.
struct ProductIdReply {
  ExchangeResult exchange;
  std::uint16_t productId = 0;
};

// Command 8, the exchange's tries told to `tries` as in ExchangeCommand (null: to nobody), and
// nothing else: a caller that tells failed commands uses the form over a CommandExchange
// (command_exchange.h), as DeviceLink::GetDevicePid does.
ProductIdReply GetDevicePid(const HidDevice& device, ExchangeNotices* tries = nullptr);

// GetDeviceVersion's answer: the version value (version low, beta high), 0 unless answered.
// Its own framing: Answered, NoAnswer after 5 tries (whatever came instead of a version
// answer), or Gone for an empty device.
struct VersionReply {
  ExchangeResult exchange;
  std::uint32_t version = 0;
};

// The version request, 5 tries, through `reports` (the form without it: the device's own).
// Tells nobody anything.
VersionReply GetDeviceVersion(ReportPort& reports, const HidDevice& device);
VersionReply GetDeviceVersion(const HidDevice& device);

}  // namespace ombrix
