// The real dialog at start-up, on device changes and when it is closed, driven from the test
// thread while it runs on its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/flash_commands.h"
#include "texts/localized_texts.h"
#include "ui/localized_string.h"
#include "win/dialog/dialog_fixture.h"

namespace ombrix::testing {
namespace {

// The name message boxes without a caption show: this test program's file name.
constexpr wchar_t kProgramName[] = L"dialog_tests";

bool Enabled(HWND window) { return ::IsWindowEnabled(window) != FALSE; }

class DialogStartUp : public DialogTest {};

TEST_F(DialogStartUp, ShowsTheDialogInTheUsersLanguageWithTheButtonDisabledWhenNoControllerIsThere) {
  // The language runs of this test say which language the environment must give.
  if (const char* expected = std::getenv("OMBRIX_EXPECT_LANGUAGE")) {
    ASSERT_EQ(::GetUserDefaultUILanguage(), std::stoi(expected, nullptr, 16));
  }
  DialogRunner runner(services);
  // A modal dialog shows only after WM_INITDIALOG has been handled, so waiting for it to be
  // visible lets the checks below see the finished start-up state.
  HWND dialog = runner.VisibleWindow();
  ASSERT_TRUE(dialog);
  HWND button = runner.Control(kButtonId);
  HWND bar = runner.Control(kProgressId);
  HWND label = runner.Control(kDoneLabelId);
  HWND hint = runner.Control(kHintId);
  ASSERT_TRUE(button && bar && label && hint);

  EXPECT_FALSE(Enabled(button));
  EXPECT_EQ(ProgressRangeLow(bar), 0);
  EXPECT_EQ(ProgressRangeHigh(bar), 100);
  EXPECT_EQ(ProgressPosition(bar), 0);
  EXPECT_FALSE(::IsWindowVisible(label));

  // The indexes pick texts from the set of the user's language: caption 6, button 12, hint 14 and
  // label 4, which has its text though it is still hidden.
  EXPECT_EQ(TextOf(dialog), ExpectedText(6));
  EXPECT_EQ(TextOf(button), ExpectedText(12));
  EXPECT_EQ(TextOf(hint), ExpectedText(14));
  EXPECT_EQ(TextOf(label), ExpectedText(4));

  // Centred on the work area, with no frame that resizes, maximizes or minimizes.
  RECT window{};
  ::GetWindowRect(dialog, &window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // One pixel of tolerance covers the integer divisions: a window 101 wide on a work area 1024
  // wide can lie from 461 to 562, whose middle comes out as 511 against 512.
  EXPECT_NEAR((window.left + window.right) / 2, (monitor.rcWork.left + monitor.rcWork.right) / 2, 1);
  EXPECT_NEAR((window.top + window.bottom) / 2, (monitor.rcWork.top + monitor.rcWork.bottom) / 2, 1);
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0u);
  EXPECT_TRUE(::GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
}

TEST_F(DialogStartUp, EnablesTheButtonWhenTheControllerAnswers) {
  // The controller goes on the bus before the runner starts, since detection runs while the dialog
  // starts up.
  Attach();
  DialogRunner runner(services);
  ASSERT_TRUE(runner.VisibleWindow());
  EXPECT_TRUE(Enabled(runner.Control(kButtonId)));
}

TEST_F(DialogStartUp, SilentControllerShowsCrcErrorTitledWithTheProgramNameBeforeTheDialogShows) {
  Attach();
  controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = command_code::kGetDevicePid, .times = -1});
  DialogRunner runner(services);
  // Window() and not VisibleWindow(): the box holds up the start-up while the dialog is still
  // hidden, so a wait for visibility would run out.
  HWND dialog = runner.Window();
  ASSERT_TRUE(dialog);
  HWND box = WaitForMessageBox(dialog);
  ASSERT_TRUE(box);
  EXPECT_EQ(MessageBoxText(box), L"crc error");
  EXPECT_EQ(TextOf(box), kProgramName);
  EXPECT_FALSE(::IsWindowVisible(dialog));
  ASSERT_TRUE(Press(box, IDOK));
  ASSERT_TRUE(runner.VisibleWindow());
  EXPECT_FALSE(Enabled(runner.Control(kButtonId)));
}

// What the dialog procedure hands back for messages whose answer is their result.
TEST_F(DialogStartUp, AnswersIconAndColourQueriesAsTheSystemExpects) {
  DialogRunner runner(services);
  HWND dialog = runner.VisibleWindow();
  ASSERT_TRUE(dialog);
  LRESULT big = 0, small = 0, dragIcon = 0, brush = 0;
  ASSERT_TRUE(SendBounded(dialog, WM_GETICON, ICON_BIG, 0, &big));
  ASSERT_TRUE(SendBounded(dialog, WM_GETICON, ICON_SMALL, 0, &small));
  ASSERT_TRUE(SendBounded(dialog, WM_QUERYDRAGICON, 0, 0, &dragIcon));
  // One icon serves both sizes and the drag query, so the three answers are the same handle.
  EXPECT_NE(big, 0);
  EXPECT_EQ(small, big);
  EXPECT_EQ(dragIcon, big);

  HWND hint = runner.Control(kHintId);
  HDC dc = ::GetDC(hint);
  // The message carries the device context in wParam and the control in lParam. System colour
  // brushes are shared, so the handles can be compared.
  ASSERT_TRUE(SendBounded(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hint),
                          &brush));
  ::ReleaseDC(hint, dc);
  EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), ::GetSysColorBrush(COLOR_BTNFACE));
}

TEST_F(DialogStartUp, DeviceChangesOfTheThreeKindsDetectAgainAndOthersAreIgnored) {
  struct Case {
    WPARAM eventType;
    bool detects;
  };
  // Cut to 16 bits, 0x10007 is 0x0007 and 0xFFFF8004 is 0x8004, which detect, while 0x00070000 is
  // 0 and does not.
  const Case cases[] = {
      {0x0007, true},      // DBT_DEVNODES_CHANGED
      {0x8000, true},      // DBT_DEVICEARRIVAL
      {0x8004, true},      // DBT_DEVICEREMOVECOMPLETE
      {0x10007, true},     // only the low 16 bits count
      {0xFFFF8004, true},
      {0x0018, false},     // DBT_CONFIGCHANGED
      {0x8001, false},     // DBT_DEVICEQUERYREMOVE
      {0x8003, false},     // DBT_DEVICEQUERYREMOVEFAILED
      {0x8007, false},     // DBT_DEVICETYPESPECIFIC
      {0x0000, false},
      {0x00070000, false},  // the high half alone is not the event
  };
  Attach();
  DialogRunner runner(services);
  HWND dialog = runner.VisibleWindow();
  ASSERT_TRUE(dialog);
  HWND button = runner.Control(kButtonId);
  ASSERT_TRUE(Enabled(button));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eventType);
    LRESULT result = 0;
    controller.Unplug();
    ASSERT_TRUE(SendBounded(dialog, WM_DEVICECHANGE, c.eventType, 0, &result));
    EXPECT_EQ(result, TRUE);
    // The sent message returns after the dialog has handled it, so the button can be read at once.
    // With an ignored event it stays enabled although the controller has left, which shows that no
    // detection ran.
    EXPECT_EQ(Enabled(button), !c.detects) << "after the controller left";
    controller.Plug();
    ASSERT_TRUE(SendBounded(dialog, WM_DEVICECHANGE, c.eventType, 0, &result));
    EXPECT_EQ(result, TRUE);
    if (c.detects) {
      EXPECT_TRUE(Enabled(button)) << "after the controller came back";
    } else {
      // Put the state back for the next case.
      ASSERT_TRUE(SendBounded(dialog, WM_DEVICECHANGE, 0x0007, 0, &result));
    }
  }
}

TEST_F(DialogStartUp, EscapeTheCloseBoxAndEnterOffTheButtonEndTheDialog) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    INT_PTR result;
  };
  const Case cases[] = {
      {"Escape", WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
      {"close box", WM_SYSCOMMAND, SC_CLOSE, IDCANCEL},
      {"WM_CLOSE", WM_CLOSE, 0, IDCANCEL},
      {"Cancel command", WM_COMMAND, IDCANCEL, IDCANCEL},
      {"Enter, focus not on the button", WM_KEYDOWN, VK_RETURN, IDOK},
  };
  // A case ends its dialog, so each gets a runner of its own, joined at the end of the round. The
  // message is posted because keys turn into commands in the dialog's message loop, which a sent
  // message bypasses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRunner runner(services);
    HWND dialog = runner.VisibleWindow();
    ASSERT_TRUE(dialog);
    ::PostMessageW(dialog, c.message, c.wParam, 0);
    // An empty result, from a dialog still up after the default wait, differs from the expected
    // value and fails the check.
    EXPECT_EQ(runner.Result(), std::optional<INT_PTR>(c.result));
  }
}

// Only 0x0804 picks the Chinese set; every other language, Chinese ones included, the English.
TEST(LocalizedText, ChineseSetOnlyForChinesePrc) {
  // The pairs give the id of text 0: 129 begins the Chinese set and 238 the English. 0x0404 and
  // 0x0C04 share the primary language 0x04 with 0x0804, so the whole id has to be compared.
  const std::pair<LANGID, UINT> cases[] = {
      {0x0804, 129}, {0x0409, 238}, {0x0404, 238}, {0x0C04, 238}, {0x1004, 238}, {0x1404, 238}, {0x0004, 238},
  };
  for (const auto& [language, first] : cases) {
    EXPECT_EQ(LocalizedStringId(0, language), first) << std::hex << language;
    // Ids run on from the first: index 18 is 147 in the Chinese set and 256 in the English.
    EXPECT_EQ(LocalizedStringId(18, language), first + 18) << std::hex << language;
  }
}

TEST(LocalizedText, EveryIndexLoadsItsTextInTheUsersLanguage) {
  for (int index = 0; index < kLocalizedTextCount; ++index) {
    // LoadLocalizedText and ExpectedText look the text up through separate calls, which must agree
    // on both language and index.
    EXPECT_EQ(LoadLocalizedText(index).Str(), ExpectedText(index)) << index;
  }
  EXPECT_TRUE(LoadLocalizedText(kLocalizedTextCount).IsEmpty()) << "no text past the last index";
}

}  // namespace
}  // namespace ombrix::testing
