// Whole updates from the dialog: the click, the real file-open dialog, the confirmation, the
// worker's progress and result box, and the dialog afterwards; a refusal, a cancel, and a
// controller that leaves the bus mid-update.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "device/flash_commands.h"
#include "win/dialog/dialog_fixture.h"

namespace ombrix::testing {
namespace {

constexpr wchar_t kProgramName[] = L"dialog_tests";
constexpr std::uint32_t kProductId = 0xC3BE;

bool Enabled(HWND window) { return ::IsWindowEnabled(window) != FALSE; }

bool CloseBoxGreyed(HWND dialog) {
  const UINT state = ::GetMenuState(::GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && (state & MF_GRAYED);
}

class UpdateFromTheDialog : public DialogTest {
 protected:
  // Starts the dialog with the controller attached (and `others` as USB devices of their own
  // after it); the chooser starts in the image folder.
  void Start(std::initializer_list<sim::SimController*> others = {}) {
    Attach();
    for (sim::SimController* other : others) hid.AddControllerDevice(*other);
    ::SetCurrentDirectoryW(folder.c_str());
    runner.emplace(services);
    dialog = runner->VisibleWindow();
    ASSERT_TRUE(dialog);
    button = runner->Control(kButtonId);
    bar = runner->Control(kProgressId);
    ASSERT_TRUE(Enabled(button));
  }

  // Clicks the button and picks `fileName` in the file-open dialog (typed as the user would,
  // relative to the folder it opened in). The first box that follows, or nullptr.
  HWND ChooseImage(const std::wstring& fileName) {
    Click(button);
    HWND chooser = WaitForFileDialog(dialog);
    if (!chooser) return nullptr;
    chooserFilter = TextOf(::GetDlgItem(chooser, 1136));
    if (!ChooseInFileDialog(chooser, fileName)) return nullptr;
    return WaitForMessageBox(dialog);
  }

  // Nothing further appears within a short while.
  bool NoBoxAppears() {
    return !WaitUntil([this] { return FindOwnedDialog(dialog, &IsMessageBox) != nullptr; },
                      std::chrono::milliseconds(300));
  }

  std::optional<DialogRunner> runner;
  HWND dialog = nullptr;
  HWND button = nullptr;
  HWND bar = nullptr;
  std::wstring chooserFilter;
};

TEST_F(UpdateFromTheDialog, UpdatesTheControllerFromTheClickToSuccess) {
  constexpr std::uint32_t kSize = 3 * 4096 + 1000;
  WriteImage("image.dat", kSize, 231, 0, kProductId);
  ASSERT_NO_FATAL_FAILURE(Start());

  HWND confirm = ChooseImage(L"image.dat");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(chooserFilter, L"File type(*.dat)");
  EXPECT_EQ(TextOf(confirm), L"Ombrix Update v2.31");
  EXPECT_EQ(MessageBoxText(confirm), L"Firmware Version:  2.31 and current is 2.30 \n");
  EXPECT_FALSE(CloseBoxGreyed(dialog));
  ASSERT_TRUE(Press(confirm, IDOK));

  HWND result = WaitForMessageBox(dialog);
  ASSERT_TRUE(result);
  EXPECT_EQ(MessageBoxText(result), L" update success \n");
  EXPECT_EQ(TextOf(result), kProgramName);
  EXPECT_EQ(ProgressPosition(bar), 100);
  EXPECT_FALSE(Enabled(button));

  // The worker is held by its box: the dialog must not close under it, whatever the user
  // tries, and a device change must not enable the button.
  EXPECT_TRUE(CloseBoxGreyed(dialog));
  ASSERT_TRUE(SendBounded(dialog, WM_COMMAND, IDCANCEL, 0));
  ASSERT_TRUE(SendBounded(dialog, WM_COMMAND, IDOK, 0));
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(SendBounded(dialog, WM_DEVICECHANGE, 0x0007, 0));
  // The posted ones are handled in order behind each other within this time.
  EXPECT_EQ(runner->Result(std::chrono::milliseconds(500)), std::nullopt);
  EXPECT_TRUE(::IsWindow(dialog));
  EXPECT_FALSE(Enabled(button));

  ASSERT_TRUE(Press(result, IDOK));
  EXPECT_TRUE(WaitUntil([this] { return Enabled(button); })) << "detection after the worker's end";
  EXPECT_FALSE(CloseBoxGreyed(dialog));
  EXPECT_FALSE(::IsWindowVisible(runner->Control(kDoneLabelId)));

  const std::vector<std::uint8_t> flash = controller.Flash();
  const std::vector<std::uint8_t> payload = Payload(kSize);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), flash.begin()));
  EXPECT_EQ(controller.EndedVersion(), std::optional<std::uint32_t>(231));

  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(runner->Result(), std::optional<INT_PTR>(IDCANCEL));
}

TEST_F(UpdateFromTheDialog, RefusesAnImageForAnotherProduct) {
  WriteImage("other.dat", 4096, 231, 0, 0x1234);
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND refusal = ChooseImage(L"other.dat");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(MessageBoxText(refusal), L"The firmware is not supported \nfilePid:1234 \nfind pid:c3be \n");
  EXPECT_EQ(TextOf(refusal), kProgramName);
  ASSERT_TRUE(Press(refusal, IDOK));
  EXPECT_TRUE(NoBoxAppears()) << "no confirmation after a refusal";
  EXPECT_TRUE(Enabled(button));
  EXPECT_EQ(controller.BeginCount(), 0);
}

TEST_F(UpdateFromTheDialog, CancelInTheChooserOrTheConfirmationStartsNothing) {
  WriteImage("image.dat", 4096, 231, 1, kProductId);
  ASSERT_NO_FATAL_FAILURE(Start());

  Click(button);
  HWND chooser = WaitForFileDialog(dialog);
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(Press(chooser, IDCANCEL));
  EXPECT_TRUE(NoBoxAppears());
  EXPECT_TRUE(Enabled(button));

  DebugOutputCapture debugOutput;
  HWND confirm = ChooseImage(L"image.dat");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(MessageBoxText(confirm), L"Firmware Version:  2.31 beta:1 and current is 2.30 \n");
  ASSERT_TRUE(Press(confirm, IDCANCEL));
  EXPECT_TRUE(NoBoxAppears());
  EXPECT_TRUE(Enabled(button));
  EXPECT_FALSE(CloseBoxGreyed(dialog));
  EXPECT_EQ(controller.BeginCount(), 0);
  EXPECT_EQ(debugOutput.Lines(), std::vector<std::string>{"MessageBox == IDCANCEL\n"});
}

TEST_F(UpdateFromTheDialog, ControllerUnpluggedMidUpdateEndsWithAnErrorAndTheDialogClosesAgain) {
  WriteImage("image.dat", 8 * 4096, 231, 0, kProductId);
  // It leaves the bus when the third block is erased, and stays away.
  controller.AddFault({.kind = sim::FaultKind::Unplug, .command = command_code::kEraseFlash, .after = 2});
  ASSERT_NO_FATAL_FAILURE(Start());
  HWND confirm = ChooseImage(L"image.dat");
  ASSERT_TRUE(confirm);
  ASSERT_TRUE(Press(confirm, IDOK));

  std::vector<std::wstring> texts;
  for (int boxes = 0; boxes < 40; ++boxes) {
    HWND box = WaitForMessageBox(dialog);
    ASSERT_TRUE(box) << "the worker stopped without a result";
    texts.push_back(MessageBoxText(box));
    if (boxes == 0) {
      // The system tells every window that the controller left; the update runs on.
      ASSERT_TRUE(SendBounded(dialog, WM_DEVICECHANGE, 0x8004, 0));
      EXPECT_FALSE(Enabled(button));
      EXPECT_TRUE(CloseBoxGreyed(dialog));
    }
    ASSERT_TRUE(Press(box, IDOK));
    if (texts.back() == L" update error  \n") break;
  }
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), L" update error  \n");
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    EXPECT_TRUE(texts[i] == L"crc error" || texts[i] == L"eraseFlash error" || texts[i] == L"writeFirmware error")
        << i;
  }
  EXPECT_EQ(controller.RestartCount(), 0) << "no restart after a failed update";

  EXPECT_TRUE(WaitUntil([this] { return !CloseBoxGreyed(dialog); }));
  EXPECT_FALSE(Enabled(button)) << "the controller is gone";
  ::PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(runner->Result(), std::optional<INT_PTR>(IDCANCEL));
}

// Two controllers in boot mode: the one checked (first on the bus) is updated and restarted, and
// only it may count as back. Another one that answers meanwhile is not it, even when it carries
// the image's version.
struct TwoControllersCase {
  const char* name;
  bool updatedComesBack;
  std::uint32_t otherVersion;
  const wchar_t* result;
};
void PrintTo(const TwoControllersCase& c, std::ostream* out) { *out << c.name; }

class TwoControllers : public UpdateFromTheDialog, public ::testing::WithParamInterface<TwoControllersCase> {
 protected:
  static sim::SimConfig OtherConfig(std::uint32_t version) {
    sim::SimConfig config;
    config.location = "sim-2";
    config.version = version;
    return config;
  }
  // The dialog ends before `other`, which its bus refers to, is destroyed.
  void TearDown() override { runner.reset(); }
  sim::SimController other{clock, OtherConfig(GetParam().otherVersion)};
};

TEST_P(TwoControllers, OnlyTheOneUpdatedCountsAsBack) {
  WriteImage("image.dat", 2 * 4096, 231, 0, kProductId);
  controller.SetRestartBehaviour({.comesBack = GetParam().updatedComesBack});
  ASSERT_NO_FATAL_FAILURE(Start({&other}));
  HWND confirm = ChooseImage(L"image.dat");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(MessageBoxText(confirm), L"Firmware Version:  2.31 and current is 2.30 \n");
  ASSERT_TRUE(Press(confirm, IDOK));

  HWND result = WaitForMessageBox(dialog);
  ASSERT_TRUE(result);
  EXPECT_EQ(MessageBoxText(result), GetParam().result);
  ASSERT_TRUE(Press(result, IDOK));
  EXPECT_EQ(controller.RestartCount(), 1);
  EXPECT_EQ(other.BeginCount(), 0) << "the other controller is never written";
  EXPECT_EQ(other.RestartCount(), 0);

  EXPECT_TRUE(WaitUntil([this] { return !CloseBoxGreyed(dialog); }));
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(runner->Result(), std::optional<INT_PTR>(IDCANCEL));
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, TwoControllers,
    ::testing::Values(
        // Taking the other one would report success for a controller never seen again.
        TwoControllersCase{"UpdatedNeverBackOtherAtTheImagesVersion", false, 231, L" update error  \n"},
        // The other one answers from the first probe on, the updated one only after its restart.
        TwoControllersCase{"UpdatedBackAfterTheOtherAnswers", true, 230, L" update success \n"}),
    [](const ::testing::TestParamInfo<TwoControllersCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ombrix::testing
