#pragma once
// The texts of failed commands, as the product has always shown them. The same in every
// interface language; they do not come from the localized texts.
#include "ports/device_notices.h"

namespace ombrix {

inline constexpr char kCrcErrorText[] = "crc error";
inline constexpr char kEraseFlashErrorText[] = "eraseFlash error";
inline constexpr char kWriteFirmwareErrorText[] = "writeFirmware error";

// The text for a failed command: "crc error" for both queries whose exchange failed,
// "eraseFlash error", "writeFirmware error" (once for every failed attempt of a piece).
constexpr const char* CommandFailureText(FailedCommand command) {
  switch (command) {
    case FailedCommand::ProductIdQuery:
    case FailedCommand::BlockCrc:
      return kCrcErrorText;
    case FailedCommand::Erase:
      return kEraseFlashErrorText;
    case FailedCommand::WritePiece:
      return kWriteFirmwareErrorText;
  }
  return kCrcErrorText;
}

}  // namespace ombrix
