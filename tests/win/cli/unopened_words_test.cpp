// The words ombrix-update.exe has for a boot loader interface Windows would not open, in both
// languages. Wine's HID stack opens every interface it lists, so the refusals are given here as
// the search returns them.
#include <gtest/gtest.h>

#include <windows.h>

#include "cli/controllers/device_source.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

TEST(WinUnopenedWords, HeldAndDeniedInBothLanguages) {
  const std::string path = "\\\\?\\hid#vid_e7a3&pid_c3a7&mi_02#7&1a2b3c4d&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  const std::vector<UnopenedInterface> held = {
      {.path = path, .location = {}, .error = {.kind = HidError::Kind::InUse, .systemCode = ERROR_SHARING_VIOLATION}}};
  const std::vector<UnopenedInterface> denied = {
      {.path = path, .location = {}, .error = {.kind = HidError::Kind::AccessDenied, .systemCode = ERROR_ACCESS_DENIED}}};
  const struct {
    TextSet language;
    std::string held, heldAdvice, denied, deniedAdvice;
  } cases[] = {
      {TextSet::English, path + ": held by another program", "Close the program that holds the controller",
       path + ": access denied", "re-plug the controller and try again"},
      {TextSet::Chinese, path + "：另一个程序占用了手柄", "请关闭占用手柄的程序", path + "：拒绝访问",
       "重新插入手柄后再试"},
  };
  for (const auto& c : cases) {
    // English needs no catalog; the built-in Chinese one is started once, after the English case.
    if (c.language == TextSet::Chinese) {
      ASSERT_EQ(StartTranslation(TextSet::Chinese), TextSet::Chinese);
    }
    const std::string heldText = UnopenedAdvice(held);
    const std::string deniedText = UnopenedAdvice(denied);
    EXPECT_NE(heldText.find(c.held), std::string::npos) << heldText;
    EXPECT_NE(heldText.find(c.heldAdvice), std::string::npos) << heldText;
    EXPECT_NE(deniedText.find(c.denied), std::string::npos) << deniedText;
    EXPECT_NE(deniedText.find(c.deniedAdvice), std::string::npos) << deniedText;
    // Windows has no udev.
    EXPECT_EQ(deniedText.find("udev"), std::string::npos) << deniedText;
  }
}

}  // namespace
}  // namespace ombrix::cli
