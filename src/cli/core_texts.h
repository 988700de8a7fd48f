#pragma once
// The localized texts the commands show themselves, by index, where the update would show them.
namespace ombrix::cli {

inline constexpr int kNoControllerText = 11;         // "... please handle work in BOOT mode"
inline constexpr int kImageNotRecognizedText = 17;   // "The Firmware not recognized!"

}  // namespace ombrix::cli
