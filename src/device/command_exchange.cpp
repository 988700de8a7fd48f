// The product id query over a command exchange, its failure told.
#include "device/command_exchange.h"

#include <array>

#include "device/reports.h"

namespace ombrix {

ProductIdReply GetDevicePid(CommandExchange& exchange, const HidDevice& device, DeviceNotices& notices) {
  std::array<std::uint8_t, kMaxReportData> answer{};  // an answer shorter than 2 bytes reads as 0s
  ProductIdReply reply;
  reply.exchange = exchange.SendCommand(device, command_code::kGetDevicePid, 0, 0, 0, nullptr, answer.data(), &notices);
  if (reply.exchange.Answered())
    reply.productId = GetLe16(answer.data());
  else
    notices.OnCommandFailed({.command = FailedCommand::ProductIdQuery, .exchange = reply.exchange});
  return reply;
}

}  // namespace ombrix
