// The controllers in boot mode attached now, how each is named, and --device matched against them.
#include "cli/controllers/attached_controllers.h"

#include "cli/terminal/shown_text.h"

#include "cli/translation/translate.h"
#include "cli/translation/word_list.h"

namespace ombrix::cli {

AttachedControllers ListAttachedControllers(HidBackend& hid, const WhileOpen& whileOpen) {
  AttachedControllers attached;
  std::vector<AttachedController>& found = attached.controllers;
  // The search's own walk, every boot loader kept in the list instead of the first taken.
  DeviceSearch search = WalkInterfaces(hid, kAnyBootLoader, [&found, &whileOpen](const FoundDevice& opened) {
    found.push_back({opened.path, opened.location, opened.ids.vendorId, opened.ids.productId});
    if (whileOpen) whileOpen(found.back(), opened.device);
    return false;  // closed, and on to the next
  });
  attached.unopened = std::move(search.unopened);
  return attached;
}

std::optional<AttachedController> FindAsked(const std::vector<AttachedController>& attached, std::string_view asked) {
  if (asked.empty()) return std::nullopt;
  for (const AttachedController& controller : attached)
    if (controller.location == asked || controller.path == asked) return controller;
  return std::nullopt;
}

DeviceChoice ChoiceOf(const AttachedController& controller) {
  if (!controller.location.empty()) return {.location = controller.location, .path = {}};
  return {.location = {}, .path = controller.path};
}

std::string DisplayName(const AttachedController& controller) {
  return controller.location.empty() ? controller.path : controller.location;
}

std::string DescribeMissing(std::string_view asked, const std::vector<AttachedController>& attached) {
  const std::string where = ShownText(asked);
  if (attached.empty()) return FormatText(_("No controller in boot mode at %s. Attached: none."), where.c_str());
  std::vector<std::string> names;
  for (const AttachedController& controller : attached) {
    names.push_back(DisplayName(controller));
    // The path too, when it tells more than the location (a device node, not a name made of
    // the location).
    if (!controller.location.empty() && !controller.path.starts_with(controller.location))
      names.back() += " (" + controller.path + ")";
  }
  return FormatText(_("No controller in boot mode at %1$s. Attached: %2$s."), where.c_str(), JoinedList(names).c_str());
}

}  // namespace ombrix::cli
