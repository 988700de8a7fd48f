#pragma once
// The six programming commands of the boot loader, over a command exchange (a DeviceLink's, or
// the dialog's SendCommand) and the region reads of an image (a FirmwareImage, or the dialog's).
// Each returns what happened as a value; the failures the product has always told at once go
// to the notices port as well (see FailedCommand), and so does each try without an answer.
#include <cstdint>

#include "device/command_exchange.h"
#include "device/device_link.h"
#include "device/reports.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_image.h"
#include "ports/device_notices.h"
#include "ports/exchange_result.h"

namespace ombrix {

// Attempts of one 46-byte piece before WriteFirmware gives up; each failed one is told to the
// notices (WritePiece).
inline constexpr int kWritePieceAttempts = 3;

enum class BlockEnd : std::uint8_t {
  Done,             // CompareBlockCrc: the CRCs are equal; WriteFirmware: every piece was accepted
  Mismatch,         // CompareBlockCrc: the CRCs differ (told to nobody)
  ImageUnreadable,  // the image region could not be read in full: nothing went out for it
  ExchangeFailed,   // the boot loader did not accept the command (WriteFirmware: one piece, 3 times)
};

// How a block command ended; `exchange` is its last exchange (0 tries when none was sent).
struct BlockResult {
  BlockEnd kind = BlockEnd::Done;
  ExchangeResult exchange;

  bool Done() const { return kind == BlockEnd::Done; }
};

// The block comparison on its own, for a caller that compares without updating: as
// FlashCommands::CompareBlockCrc, but a comparison that was not answered is told to nobody.
// `tries`, when given, hears of each try without an answer (see ExchangeCommand).
BlockResult CompareBlockCrc(const HidDevice& device, ImageRegions& image, std::uint32_t address, std::uint32_t length,
                            ExchangeNotices* tries = nullptr);

class FlashCommands {
 public:
  // All must outlive the commands; the exchange's tries and the failures go to `notices`.
  FlashCommands(CommandExchange& exchange, ImageRegions& image, DeviceNotices& notices)
      : m_exchange(exchange), m_image(image), m_notices(notices) {}
  // Over the link's exchange, telling the link's notices.
  FlashCommands(DeviceLink& link, ImageRegions& image) : FlashCommands(link, image, link.Notices()) {}

  ExchangeResult BeginUpdate(const HidDevice& device);
  // Not answered: told to the notices (Erase) before it returns.
  ExchangeResult EraseFlash(const HidDevice& device, std::uint32_t address);
  // Writes `length` image bytes from `address` in pieces of at most 46, each read from the image
  // for every attempt. Each failed attempt is told to the notices (WritePiece), and the piece is
  // sent again once that returns, 3 attempts in all. Done when every piece was accepted;
  // ExchangeFailed when a piece failed 3 times; ImageUnreadable when a piece could not be read
  // (nothing is sent for it). Length 0: Done, nothing sent.
  BlockResult WriteFirmware(const HidDevice& device, std::uint32_t address, std::uint16_t length);
  // Done when the boot loader's CRC of the region equals the image's, Mismatch when it differs,
  // ImageUnreadable when the image region cannot be read. ExchangeFailed when the CRC was not
  // answered: told to the notices (BlockCrc), and the image is not read.
  BlockResult CompareBlockCrc(const HidDevice& device, std::uint32_t address, std::uint32_t length);
  // Sends imageSize and the version value of `header`. Not answered: told to the notices (End)
  // before it returns.
  ExchangeResult EndUpdate(const HidDevice& device, FirmwareHeader header);
  // Length 8 but no data: crc is 0xFFFF.
  ExchangeResult RestartDevice(const HidDevice& device);

 private:
  ExchangeResult Send(const HidDevice& device, std::uint32_t command, std::uint16_t length, std::uint32_t param1,
                      std::uint32_t param2, const std::uint8_t* data, std::uint8_t* answer) {
    return m_exchange.SendCommand(device, command, length, param1, param2, data, answer, &m_notices);
  }

  CommandExchange& m_exchange;
  ImageRegions& m_image;
  DeviceNotices& m_notices;
};

}  // namespace ombrix
