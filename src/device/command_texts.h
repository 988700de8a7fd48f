#pragma once
// The texts of failed commands, as the product has always shown them. The same in every
// interface language; they do not come from the localized texts.
#include "ports/device_notices.h"

namespace ombrix {

inline constexpr char kCrcErrorText[] = "crc error";
inline constexpr char kEraseFlashErrorText[] = "eraseFlash error";
inline constexpr char kWriteFirmwareErrorText[] = "writeFirmware error";
// The end of the update refused: told by ombrix-update and the page. The dialog shows no box
// of its own for it; its result box says the update failed.
inline constexpr char kEndUpdateErrorText[] = "endUpdate error";

// The text for a failed command: "crc error" for both queries whose exchange failed,
// "eraseFlash error", "writeFirmware error" (once for every failed attempt of a piece),
// "endUpdate error".
constexpr const char* CommandFailureText(FailedCommand command) {
  switch (command) {
    case FailedCommand::ProductIdQuery:
    case FailedCommand::BlockCrc:
      return kCrcErrorText;
    case FailedCommand::Erase:
      return kEraseFlashErrorText;
    case FailedCommand::WritePiece:
      return kWriteFirmwareErrorText;
    case FailedCommand::End:
      return kEndUpdateErrorText;
  }
  return kCrcErrorText;
}

}  // namespace ombrix
