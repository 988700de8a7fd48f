// Controllers updated at once must each be told apart from the others after their restart: by a
// location of their own that the backend knows.
#include <gtest/gtest.h>

#include "cli/controllers/controller_identity.h"

namespace ombrix::cli {
namespace {

AttachedController At(const std::string& location, const std::string& path) {
  return {.path = path, .location = location, .vendorId = 0xE7A3, .productId = 0xC3A7};
}

TEST(ControllerIdentity, EveryControllerOfSeveralNeedsALocationOfItsOwn) {
  const struct {
    const char* name;
    std::vector<AttachedController> controllers;
    std::optional<std::string> indistinct;  // the path of the one found
  } cases[] = {
      {"distinct locations", {At("1-2", "/dev/hidraw1"), At("1-3", "/dev/hidraw2")}, std::nullopt},
      {"one without a location", {At("1-2", "/dev/hidraw1"), At("", "/dev/hidraw2")}, "/dev/hidraw2"},
      {"none with a location", {At("", "/dev/hidraw1"), At("", "/dev/hidraw2")}, "/dev/hidraw1"},
      {"the same location twice", {At("1-2", "/dev/hidraw1"), At("1-2", "/dev/hidraw2")}, "/dev/hidraw1"},
      // Alone, it is a single update: the update's own rule (the only one in boot mode) holds.
      {"a single one without a location", {At("", "/dev/hidraw1")}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<AttachedController> found = FindIndistinct(c.controllers);
    EXPECT_EQ(found ? std::optional<std::string>(found->path) : std::nullopt, c.indistinct) << c.name;
  }
}

TEST(ControllerIdentity, TheRefusalSaysWhichAndWhatToDo) {
  const std::string text = DescribeIndistinct(At("", "/dev/hidraw2"));
  EXPECT_NE(text.find("/dev/hidraw2"), std::string::npos) << text;
  EXPECT_NE(text.find("--device PATH"), std::string::npos) << text;
}

}  // namespace
}  // namespace ombrix::cli
