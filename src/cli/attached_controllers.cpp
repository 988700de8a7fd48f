/*
 * Finds the controllers attached in boot mode and matches what was asked for against them.
 * ListAttachedControllers builds the list through the backend; the other functions work on its
 * entries alone and open no device. A location comes before a path wherever a controller has one,
 * both in its displayed name and in the choice handed on.
 */
#include "cli/attached_controllers.h"

#include <algorithm>

#include "device/device_ids.h"

namespace ombrix::cli {
namespace {

bool IsBootProduct(std::uint16_t productId) {
  return std::find(g_bootProductIds.begin(), g_bootProductIds.end(), productId) != g_bootProductIds.end();
}

// The device node a hidraw path begins with (the text before '?'); other paths are their own.
std::string_view NodeOf(std::string_view path) {
  // Without a '?', find gives npos and substr keeps the whole path; "/dev/hidraw3?x" becomes
  // "/dev/hidraw3". The view points into the caller's text, which must outlive it.
  return path.starts_with("/dev/") ? path.substr(0, path.find('?')) : path;
}

}  // namespace

std::vector<AttachedController> ListAttachedControllers(HidBackend& hid) {
  std::vector<AttachedController> found;
  CHid walker(hid);
  // The search's own walk, every boot loader kept in the list instead of the first taken.
  walker.WalkInterfaces([&found](const OpenedInterface& opened) {
    if (opened.vendorId == kBootVendorId && IsBootProduct(opened.productId))
      found.push_back({opened.path, opened.location, opened.vendorId, opened.productId});
    return false;  // closed, and on to the next
  });
  return found;
}

std::optional<AttachedController> FindAsked(const std::vector<AttachedController>& attached, std::string_view asked) {
  // Without this, an empty request would match the first controller whose location is empty.
  if (asked.empty()) return std::nullopt;
  for (const AttachedController& controller : attached)
    if (controller.location == asked || controller.path == asked || NodeOf(controller.path) == asked)
      return controller;
  return std::nullopt;
}

DeviceChoice ChoiceOf(const AttachedController& controller) {
  // Exactly one field is filled from the controller, never both.
  if (!controller.location.empty()) return {.location = controller.location, .path = {}};
  return {.location = {}, .path = controller.path};
}

std::string DisplayName(const AttachedController& controller) {
  return controller.location.empty() ? controller.path : controller.location;
}

std::string DescribeMissing(std::string_view asked, const std::vector<AttachedController>& attached) {
  std::string text = "No controller in boot mode at " + std::string(asked) + ". Attached:";
  if (attached.empty()) return text + " none.";
  for (std::size_t i = 0; i < attached.size(); ++i) {
    const AttachedController& controller = attached[i];
    text += i == 0 ? " " : ", ";
    // Differs from the path only when a "/dev/" path has a '?'; otherwise a known location is
    // printed without a node.
    const std::string_view node = NodeOf(controller.path);
    if (controller.location.empty())
      text += controller.path;
    else if (node != controller.path)
      text += controller.location + " (" + std::string(node) + ")";
    else
      text += controller.location;
  }
  return text + ".";
}

}  // namespace ombrix::cli
