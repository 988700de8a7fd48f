#pragma once
// How the boot loader is recognised on the bus.
#include <array>
#include <cstdint>

namespace ombrix {

inline constexpr std::uint16_t kBootVendorId = 0xE7A3;
// USB product ids the boot loader is searched under, probed in this order. The pre-flight
// check and the reconnection after an update use the first one only.
inline constexpr std::array<std::uint16_t, 2> g_bootProductIds{0xC3A7, 0xC3B2};
// What GetDevicePid must answer for the update button to be enabled.
inline constexpr std::uint16_t kExpectedProductIdAnswer = 0xC3BE;
// The boot loader is USB interface number 2 of the composite device.
inline constexpr std::uint8_t kBootInterfaceNumber = 2;
// FindDevice examines interface indices 0 .. kMaxInterfaceIndex - 1, whatever the list length.
inline constexpr std::uint32_t kMaxInterfaceIndex = 128;

}  // namespace ombrix
