#pragma once
// The controllers in boot mode attached now, found by the rules of the update's own search
// (indices below 128, USB interface 2, the boot vendor id and a boot product id read from the
// opened interface), each with its location; and the --device argument matched against them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_search.h"

namespace ombrix::cli {

struct AttachedController {
  std::string path{};
  std::string location{};  // empty when the backend knows none
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;  // USB product id: one of g_bootProductIds
};

// What a look at the attached controllers found: every boot loader interface that opened, in the
// order of the search, and beside them those that did not (see UnopenedInterface).
struct AttachedControllers {
  std::vector<AttachedController> controllers{};
  std::vector<UnopenedInterface> unopened{};
};

// Every boot loader interface present. Each is opened only to read its ids (and, when
// `whileOpen` is given, to be asked more by it: the controller, and its device) and closed
// again.
using WhileOpen = std::function<void(const AttachedController&, const HidDevice&)>;
AttachedControllers ListAttachedControllers(HidBackend& hid, const WhileOpen& whileOpen = {});

// The one the user means by `asked`: its location as list shows it, or its path
// ("/dev/hidraw3"). nullopt when none of `attached` is meant.
std::optional<AttachedController> FindAsked(const std::vector<AttachedController>& attached, std::string_view asked);

// What narrows the update's search to `controller`: its location when it has one (it stays
// across the restart), else its path.
DeviceChoice ChoiceOf(const AttachedController& controller);

// For the user who asked for a controller that is not there: "No controller in boot mode at
// 1-4. Attached: 1-2 (/dev/hidraw3), 1-3 (/dev/hidraw5)." or "... Attached: none."
std::string DescribeMissing(std::string_view asked, const std::vector<AttachedController>& attached);

// How a controller is named in lines meant for the user: its location, or its path.
std::string DisplayName(const AttachedController& controller);

}  // namespace ombrix::cli
