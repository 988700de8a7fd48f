#pragma once
// The six programming commands of the boot loader, over the exchange of a DeviceLink and the
// region reads of a FirmwareImage.
#include <cstdint>

#include "device/device_link.h"
#include "device/reports.h"
#include "firmware/firmware_header.h"
#include "firmware/firmware_image.h"

namespace ombrix {

// Attempts of one 46-byte piece before WriteFirmware gives up; each failed one shows
// "writeFirmware error".
inline constexpr int kWritePieceAttempts = 3;

// Why a block command failed, beyond its 0/1 result.
enum class BlockFailure {
  None,
  Exchange,    // the boot loader did not accept the command (message shown)
  Mismatch,    // CompareBlockCrc: the CRCs differ (no message)
  ImageRead,   // the image region could not be read in full (no message here; nothing was sent)
};

class FlashCommands {
 public:
  // Both must outlive the commands.
  FlashCommands(DeviceLink& link, FirmwareImage& image) : m_link(link), m_image(image) {}

  bool BeginUpdate(DeviceHandle device);
  // 1 when accepted; else shows "eraseFlash error" and returns 0.
  int EraseFlash(DeviceHandle device, std::uint32_t address);
  // Writes `length` image bytes from `address` in pieces of at most 46, each read from the image
  // for every attempt. 1 when every piece was accepted; 0 when a piece failed 3 times (each
  // failure shows "writeFirmware error") or a piece could not be read from the image.
  // `failure` (optional) tells which.
  int WriteFirmware(DeviceHandle device, std::uint32_t address, std::uint16_t length,
                    BlockFailure* failure = nullptr);
  // 1 when the boot loader's CRC of the region equals the image's. 0 otherwise: a failed
  // exchange shows "crc error" (the image is not read); a mismatch is silent; an image region
  // that cannot be read is silent too. `failure` (optional) tells which.
  int CompareBlockCrc(DeviceHandle device, std::uint32_t address, std::uint32_t length,
                      BlockFailure* failure = nullptr);
  // Sends imageSize and the version value of `header`.
  bool EndUpdate(DeviceHandle device, FirmwareHeader header);
  // Length 8 but no data: crc is 0xFFFF.
  bool RestartDevice(DeviceHandle device);

 private:
  DeviceLink& m_link;
  FirmwareImage& m_image;
};

}  // namespace ombrix
