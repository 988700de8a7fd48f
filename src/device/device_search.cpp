// The interface search: the boot interfaces walked, opened and handed over.
#include "device/device_search.h"

#include <algorithm>
#include <utility>

namespace ombrix {

bool WantedIds::Match(const UsbIds& ids) const {
  return ids.vendorId == vendorId && std::find(productIds.begin(), productIds.end(), ids.productId) != productIds.end();
}

namespace {

// The boot loader is interface 2 of the composite device. Where the system tells no number
// (WebHID), the reports its collections carry tell; an interface of which neither is known is
// never taken for it.
bool IsBootInterface(const InterfaceDescription& described) {
  if (described.interfaceNumber) return *described.interfaceNumber == kBootInterfaceNumber;
  return described.carriesBootReports.value_or(false);
}

// A failed open is the user's business only when it may have been a boot loader we want: not
// one gone since the list was made, nor one whose ids the failed open tells are another
// device's (ids the list knows have ruled out the others before the open).
bool MayBeWanted(const HidError& error, const WantedIds& wanted) {
  if (error.kind == HidError::Kind::None || error.kind == HidError::Kind::NotFound) return false;
  return !error.ids || wanted.Match(*error.ids);
}

// A boot loader under another of its product ids than those wanted.
bool OtherBootIds(const UsbIds& ids, const WantedIds& wanted) {
  return ids.vendorId == kBootVendorId && !wanted.Match(ids) &&
         std::find(g_bootProductIds.begin(), g_bootProductIds.end(), ids.productId) != g_bootProductIds.end();
}

}  // namespace

DeviceSearch WalkInterfaces(HidBackend& backend, const WantedIds& wanted,
                            const std::function<bool(const FoundDevice&)>& take, const DeviceChoice& choice) {
  DeviceSearch search;
  const std::unique_ptr<InterfaceList> interfaces = backend.ListInterfaces();
  if (!interfaces) return search;

  // All 128 indices are tried whatever the list length: a gap in the list does not end it.
  for (std::uint32_t index = 0; index < kMaxInterfaceIndex; ++index) {
    InterfaceDescription described;
    const InterfaceList::Entry entry = interfaces->GetInterface(index, described);
    if (entry == InterfaceList::Entry::Missing || entry == InterfaceList::Entry::AllocationFailed) continue;
    if (entry == InterfaceList::Entry::DetailFailed) return search;  // ends the walk, even if later ones match

    if (!IsBootInterface(described)) continue;
    // Ids the list knows without opening only spare us opening what cannot match; they never
    // stand in for the ids the open interface gives.
    if (described.ids && !wanted.Match(*described.ids)) {
      if (OtherBootIds(*described.ids, wanted))
        search.passedOver.push_back({.path = described.path, .location = described.location, .ids = *described.ids});
      continue;
    }
    // Another controller with the same ids is never taken for the one chosen: nothing of it is
    // opened.
    if (!choice.path.empty() && described.path != choice.path) continue;
    if (!choice.location.empty() && described.location != choice.location) continue;
    OpenResult opened = backend.Open(described.path);
    if (!opened.Opened()) {
      if (MayBeWanted(opened.error, wanted))
        search.unopened.push_back(
            {.path = std::move(described.path), .location = std::move(described.location), .error = opened.error});
      continue;
    }
    const std::optional<UsbIds> ids = opened.device.GetAttributes();
    if (!ids || !wanted.Match(*ids)) {  // closed as `opened` goes
      if (ids && OtherBootIds(*ids, wanted))
        search.passedOver.push_back({.path = described.path, .location = described.location, .ids = *ids});
      continue;
    }
    FoundDevice found{.device = std::move(opened.device),
                      .path = std::move(described.path),
                      .ids = *ids,
                      .location = std::move(described.location)};
    if (take(found)) {
      search.found = std::move(found);  // the caller holds it now
      return search;
    }
  }
  return search;
}

DeviceSearch FindDevice(HidBackend& backend, std::uint16_t vendorId, std::uint16_t productId,
                        const DeviceChoice& choice) {
  const std::uint16_t productIds[] = {productId};
  // First match by index wins.
  return WalkInterfaces(
      backend, {.vendorId = vendorId, .productIds = productIds}, [](const FoundDevice&) { return true; }, choice);
}

}  // namespace ombrix
