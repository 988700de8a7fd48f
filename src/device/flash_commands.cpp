// The six programming commands.
#include "device/flash_commands.h"

#include <algorithm>
#include <array>

#include "device/reports.h"

namespace ombrix {

ExchangeResult FlashCommands::BeginUpdate(const HidDevice& device) {
  return Send(device, command_code::kBeginUpdate, 0, 0, 0, nullptr, nullptr);
}

ExchangeResult FlashCommands::EraseFlash(const HidDevice& device, std::uint32_t address) {
  const ExchangeResult erased = Send(device, command_code::kEraseFlash, 0, 0, address, nullptr, nullptr);
  if (!erased.Answered()) m_notices.OnCommandFailed({.command = FailedCommand::Erase, .address = address, .exchange = erased});
  return erased;
}

BlockResult FlashCommands::WriteFirmware(const HidDevice& device, std::uint32_t address, std::uint16_t length) {
  BlockResult result;
  std::uint32_t done = 0;
  while (done < length) {
    const auto pieceSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(kMaxReportData, length - done));
    const std::uint32_t pieceAddress = address + done;
    for (int attempt = 1;; ++attempt) {
      // Read afresh for every attempt: the image on disk is the only copy we keep.
      std::array<std::uint8_t, kMaxReportData> piece{};
      if (!m_image.ReadFirmwareRegion(pieceAddress, pieceSize, piece.data())) {
        // Sending whatever the buffer held would program garbage; nothing goes out.
        result.kind = BlockEnd::ImageUnreadable;
        return result;
      }
      result.exchange = Send(device, command_code::kWriteFirmware, pieceSize, pieceSize, pieceAddress,
                                           piece.data(), nullptr);
      if (result.exchange.Answered()) break;
      m_notices.OnCommandFailed({.command = FailedCommand::WritePiece, .address = pieceAddress, .attempt = attempt,
                                 .attempts = kWritePieceAttempts, .exchange = result.exchange});
      // A boot loader that stays unreachable would otherwise hold the user in these notices for
      // ever; the worker treats the block as not written.
      if (attempt == kWritePieceAttempts) {
        result.kind = BlockEnd::ExchangeFailed;
        return result;
      }
    }
    done += pieceSize;
  }
  return result;
}

namespace {

// The comparison over `exchange`: the request, its answer and the image's CRC.
BlockResult CompareOver(CommandExchange& exchange, const HidDevice& device, ImageRegions& image,
                        std::uint32_t address, std::uint32_t length, ExchangeNotices* tries) {
  // Address, length, then 4 bytes with no assigned content: we send zeros.
  std::array<std::uint8_t, 12> request{};
  PutLe32(&request[0], address);
  PutLe32(&request[4], length);
  std::array<std::uint8_t, kMaxReportData> answer{};  // an answer shorter than 2 bytes reads as 0s
  BlockResult result;
  result.exchange = exchange.SendCommand(device, command_code::kCompareBlockCrc,
                                         static_cast<std::uint16_t>(request.size()), 0, 0, request.data(),
                                         answer.data(), tries);
  if (!result.exchange.Answered()) {
    result.kind = BlockEnd::ExchangeFailed;
    return result;
  }
  const std::optional<std::uint16_t> imageCrc = image.FirmwareRegionCrc(address, length);
  // An image we cannot read is not a mismatch: rewriting the block from it would destroy it.
  if (!imageCrc)
    result.kind = BlockEnd::ImageUnreadable;
  else if (*imageCrc != GetLe16(answer.data()))
    result.kind = BlockEnd::Mismatch;
  return result;
}

// The exchange on the device's own reports, as ExchangeCommand makes it.
class OwnExchange final : public CommandExchange {
 public:
  ExchangeResult SendCommand(const HidDevice& device, std::uint32_t command, std::uint16_t length,
                             std::uint32_t param1, std::uint32_t param2, const std::uint8_t* data,
                             std::uint8_t* answer, ExchangeNotices* tries) override {
    return ExchangeCommand(device, command, length, param1, param2, data, answer, tries);
  }
};

}  // namespace

BlockResult CompareBlockCrc(const HidDevice& device, ImageRegions& image, std::uint32_t address, std::uint32_t length,
                            ExchangeNotices* tries) {
  OwnExchange exchange;
  return CompareOver(exchange, device, image, address, length, tries);
}

BlockResult FlashCommands::CompareBlockCrc(const HidDevice& device, std::uint32_t address, std::uint32_t length) {
  const BlockResult result = CompareOver(m_exchange, device, m_image, address, length, &m_notices);
  if (result.kind == BlockEnd::ExchangeFailed)
    m_notices.OnCommandFailed({.command = FailedCommand::BlockCrc, .address = address, .exchange = result.exchange});
  return result;
}

ExchangeResult FlashCommands::EndUpdate(const HidDevice& device, FirmwareHeader header) {
  // imageSize, then the header's first four bytes as they stand (version, beta): both LE.
  std::array<std::uint8_t, 8> data{};
  PutLe32(&data[0], header.imageSize);
  std::copy(header.version.bytes.begin(), header.version.bytes.end(), data.begin() + 4);
  std::copy(header.beta.bytes.begin(), header.beta.bytes.end(), data.begin() + 6);
  const ExchangeResult ended = Send(device, command_code::kEndUpdate,
                                                 static_cast<std::uint16_t>(data.size()), 8, 0, data.data(), nullptr);
  if (!ended.Answered()) m_notices.OnCommandFailed({.command = FailedCommand::End, .exchange = ended});
  return ended;
}

ExchangeResult FlashCommands::RestartDevice(const HidDevice& device) {
  // The boot loader expects length 8 here with no data behind it, so crc is that of no bytes.
  return Send(device, command_code::kRestartDevice, 8, 8, 0, nullptr, nullptr);
}

}  // namespace ombrix
