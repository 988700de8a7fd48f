#include "device/flash_commands.h"

#include <algorithm>
#include <array>

#include "device/command_texts.h"
#include "device/reports.h"

namespace ombrix {

namespace {

int Fail(BlockFailure* failure, BlockFailure why) {
  if (failure != nullptr) *failure = why;
  return 0;
}

}  // namespace

bool FlashCommands::BeginUpdate(DeviceHandle device) {
  return m_link.SendCommand(device, command_code::kBeginUpdate, 0, 0, 0, nullptr, nullptr);
}

int FlashCommands::EraseFlash(DeviceHandle device, std::uint32_t address) {
  if (m_link.SendCommand(device, command_code::kEraseFlash, 0, 0, address, nullptr, nullptr)) return 1;
  m_link.ShowMessage(kEraseFlashErrorText);
  return 0;
}

int FlashCommands::WriteFirmware(DeviceHandle device, std::uint32_t address, std::uint16_t length,
                                 BlockFailure* failure) {
  if (failure != nullptr) *failure = BlockFailure::None;
  std::uint32_t done = 0;
  while (done < length) {
    const auto pieceSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(kMaxReportData, length - done));
    const std::uint32_t pieceAddress = address + done;
    for (int failedAttempts = 0;;) {
      // Read afresh for every attempt: the image on disk is the only copy we keep.
      std::array<std::uint8_t, kMaxReportData> piece{};
      if (!m_image.ReadFirmwareRegion(pieceAddress, pieceSize, piece.data())) {
        // Sending whatever the buffer held would program garbage; nothing goes out.
        return Fail(failure, BlockFailure::ImageRead);
      }
      if (m_link.SendCommand(device, command_code::kWriteFirmware, pieceSize, pieceSize, pieceAddress, piece.data(),
                      nullptr)) {
        break;
      }
      m_link.ShowMessage(kWriteFirmwareErrorText);
      // A boot loader that stays unreachable would otherwise hold the user in these boxes for
      // ever; the worker treats the block as not written.
      if (++failedAttempts == kWritePieceAttempts) return Fail(failure, BlockFailure::Exchange);
    }
    done += pieceSize;
  }
  return 1;
}

int FlashCommands::CompareBlockCrc(DeviceHandle device, std::uint32_t address, std::uint32_t length,
                                   BlockFailure* failure) {
  if (failure != nullptr) *failure = BlockFailure::None;
  // Address, length, then 4 bytes with no assigned content: we send zeros.
  std::array<std::uint8_t, 12> request{};
  PutLe32(&request[0], address);
  PutLe32(&request[4], length);
  std::array<std::uint8_t, kMaxReportData> answer{};  // an answer shorter than 2 bytes reads as 0s
  if (!m_link.SendCommand(device, command_code::kCompareBlockCrc, static_cast<std::uint16_t>(request.size()), 0, 0,
                   request.data(), answer.data())) {
    m_link.ShowMessage(kCrcErrorText);
    return Fail(failure, BlockFailure::Exchange);
  }
  const std::optional<std::uint16_t> imageCrc = m_image.FirmwareRegionCrc(address, length);
  // An image we cannot read is not a mismatch: rewriting the block from it would destroy it.
  if (!imageCrc) return Fail(failure, BlockFailure::ImageRead);
  if (*imageCrc != GetLe16(answer.data())) return Fail(failure, BlockFailure::Mismatch);
  return 1;
}

bool FlashCommands::EndUpdate(DeviceHandle device, FirmwareHeader header) {
  // imageSize, then the header's first four bytes as they stand (version, beta): both LE.
  std::array<std::uint8_t, 8> data{};
  PutLe32(&data[0], header.imageSize);
  std::copy(header.version.bytes.begin(), header.version.bytes.end(), data.begin() + 4);
  std::copy(header.beta.bytes.begin(), header.beta.bytes.end(), data.begin() + 6);
  return m_link.SendCommand(device, command_code::kEndUpdate, static_cast<std::uint16_t>(data.size()), 8, 0, data.data(),
                     nullptr);
}

bool FlashCommands::RestartDevice(DeviceHandle device) {
  // The boot loader expects length 8 here with no data behind it, so crc is that of no bytes.
  return m_link.SendCommand(device, command_code::kRestartDevice, 8, 8, 0, nullptr, nullptr);
}

}  // namespace ombrix
