// The device link: the exchanges with their failures told to the notices.
#include "device/device_link.h"

namespace ombrix {

// Passes the link's notices into each exchange, so a read that times out is told while the tries
// still run; only the product id query also reports its final failure.
ExchangeResult DeviceLink::SendCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                                       std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                                       std::uint8_t* answer) {
  return ExchangeCommand(device, command, length, param1, param2, data, answer, &m_notices);
}

ProductIdReply DeviceLink::GetDevicePid(const HidDevice& device) {
  const ProductIdReply reply = ombrix::GetDevicePid(device, &m_notices);
  // An empty device also lands here: its exchange ends as Gone after 0 tries, so this is the only
  // notice it causes.
  if (!reply.exchange.Answered())
    m_notices.OnCommandFailed({.command = FailedCommand::ProductIdQuery, .exchange = reply.exchange});
  return reply;
}

}  // namespace ombrix
