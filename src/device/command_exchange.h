#pragma once
// The command exchange as a port: what the programming commands and the product id query are
// built on. DeviceLink's is the core's exchange over the device's own reports; the dialog's
// SendCommand is the same exchange over its CHid.
#include <cstdint>

#include "device/exchange.h"
#include "ports/device_notices.h"
#include "ports/exchange_result.h"
#include "ports/hid_backend.h"

namespace ombrix {

class CommandExchange {
 public:
  virtual ~CommandExchange() = default;

  // ExchangeCommand: one CommandReport, up to 3 tries; `tries` (may be null) hears of each try
  // whose read waited out its time.
  virtual ExchangeResult SendCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                                     std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                                     std::uint8_t* answer, ExchangeNotices* tries) = 0;

 protected:
  CommandExchange() = default;
  CommandExchange(const CommandExchange&) = default;
  CommandExchange& operator=(const CommandExchange&) = default;
};

// Command 8 over `exchange`: its tries and, when it was not answered (also for an empty
// device), the failed query (ProductIdQuery) told to `notices` before it returns.
ProductIdReply GetDevicePid(CommandExchange& exchange, const HidDevice& device, DeviceNotices& notices);

}  // namespace ombrix
