#pragma once
// The interface search over the HID backend: which interface is a boot loader, opened and
// handed over as a device of its own.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/device_ids.h"
#include "ports/hid_backend.h"

namespace ombrix {

// The ids a search looks for: this vendor id with any of these product ids.
struct WantedIds {
  std::uint16_t vendorId = 0;
  std::span<const std::uint16_t> productIds{};
  bool Match(const UsbIds& ids) const;
};

// Any boot loader: the boot vendor id with any of the boot product ids.
inline constexpr WantedIds kAnyBootLoader{.vendorId = kBootVendorId, .productIds = g_bootProductIds};

// An interface the search opened and read the ids of: the device, now the holder's, and what
// the list and the device told of it.
struct FoundDevice {
  HidDevice device{};
  std::string path{};
  UsbIds ids{};            // read from the open interface
  std::string location{};  // where its device is plugged in; empty when the list does not say
};

// A boot loader interface the search would have opened and could not: where it is, and why the
// system refused. Only one that may be ours is kept: an interface the list gives as the boot
// loader's, allowed by the choice, whose ids (from the list or, when it has none, from the
// failed open) are unknown or wanted. An interface gone since the list was made is not kept.
struct UnopenedInterface {
  std::string path{};
  std::string location{};  // empty when the list does not say
  HidError error{};        // never Kind::None or Kind::NotFound
};

// What a search gave: the interface kept, if any, and beside it every interface it could not
// open, in the order of the walk (at most kMaxInterfaceIndex). A front end that found nothing
// tells the user why from `unopened`: a controller is there, but this user or program may not
// have it.
// A boot loader the walk passed over for its ids: one of the boot loader's other product ids
// (g_bootProductIds) than those searched for, as the list or the opened interface told them.
struct PassedOverInterface {
  std::string path{};
  std::string location{};  // empty when the list does not say
  UsbIds ids{};
};

struct DeviceSearch {
  std::optional<FoundDevice> found{};
  std::vector<UnopenedInterface> unopened{};
  std::vector<PassedOverInterface> passedOver{};  // in the order of the walk
};

// Which interfaces a search may open at all; a field left empty does not narrow it.
struct DeviceChoice {
  std::string location{};  // only an interface the list places at this location
  std::string path{};      // only the interface with exactly this path
};

// The search's walk: indices 0..127 whatever the list's length, a detail record that cannot be
// read ends it. Only an interface the list gives as the boot loader's is opened (USB interface
// 2; where the list knows no number, one whose reports it says are the boot loader's), and not
// one whose ids the list knows and `wanted` does not match, nor one that `choice` rules out.
// Each interface that opens and whose ids, read from the open interface, match `wanted` goes to
// `take`, which returns true to keep it: the walk then ends and returns it. Every other one is
// closed before the walk goes on. `found` is empty when none was kept; each interface that did
// not open goes to `unopened` (see UnopenedInterface).
DeviceSearch WalkInterfaces(HidBackend& backend, const WantedIds& wanted,
                                          const std::function<bool(const FoundDevice&)>& take,
                                          const DeviceChoice& choice = {});

// The first interface of the walk (among those `choice` allows) with these ids, if any, and
// the interfaces before it that did not open.
DeviceSearch FindDevice(HidBackend& backend, std::uint16_t vendorId, std::uint16_t productId,
                                      const DeviceChoice& choice = {});

}  // namespace ombrix
