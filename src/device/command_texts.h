#pragma once
// The boxes the boot loader's commands show when an exchange fails. The same in every
// interface language; they do not come from the localized texts.
namespace ombrix {

inline constexpr char kCrcErrorText[] = "crc error";
inline constexpr char kEraseFlashErrorText[] = "eraseFlash error";
inline constexpr char kWriteFirmwareErrorText[] = "writeFirmware error";

}  // namespace ombrix
