#pragma once
// What a controller in boot mode tells of itself, asked by whoever wants to know (the listing,
// the page, the manifest's choice): no notices, the answer is the reply value alone.
#include <cstdint>

#include "device/exchange.h"
#include "ports/hid_backend.h"

namespace ombrix {

// Command 8 on `device` (Gone, nothing sent, for an empty one).
inline ProductIdReply QueryProductId(const HidDevice& device) { return ExchangeProductId(device, nullptr); }

// The version request (see ExchangeVersion).
inline VersionReply QueryVersion(const HidDevice& device) { return ExchangeVersion(device); }

}  // namespace ombrix
