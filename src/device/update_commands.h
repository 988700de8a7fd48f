#pragma once
// Everything one update asks of the boot loader, as a port: the command exchange, the six
// programming commands, the search for the restarted controller and the version request. The update's runner
// (UpdateProcedure) takes it from a front end that has its own names for them (the dialog's
// members, over its CHid); without one it uses the core's own (FlashCommands over a
// DeviceLink). Either way the exchanges, their tries and timeouts are the core's
// (ExchangeCommand) and the commands' rules are FlashCommands'.
#include <cstdint>

#include "device/boot_loader_port.h"
#include "device/command_exchange.h"
#include "device/flash_commands.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_image.h"
#include "ports/device_notices.h"
#include "ports/exchange_result.h"
#include "ports/hid_backend.h"

namespace ombrix {

class UpdateCommands : public BootLoaderPort, public CommandExchange {
 public:
  // The update about to run, on the thread it runs on, before its first command: the image
  // whose regions the commands read, and the notices their tries and failures go to (the runner
  // counts them for its report). Both outlive the update; null, null once it has ended.
  virtual void ServeUpdate(ImageRegions* image, DeviceNotices* notices) = 0;

  // As FlashCommands' of the same name, over the image and the notices of ServeUpdate.
  virtual ExchangeResult BeginUpdate(const HidDevice& device) = 0;
  virtual ExchangeResult EraseFlash(const HidDevice& device, std::uint32_t address) = 0;
  virtual BlockResult WriteFirmware(const HidDevice& device, std::uint32_t address, std::uint16_t length) = 0;
  virtual BlockResult CompareBlockCrc(const HidDevice& device, std::uint32_t address, std::uint32_t length) = 0;
  virtual ExchangeResult EndUpdate(const HidDevice& device, FirmwareHeader header) = 0;
  virtual ExchangeResult RestartDevice(const HidDevice& device) = 0;
};

}  // namespace ombrix
