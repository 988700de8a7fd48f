// The update button's handler against the simulated controller: the chooser, the header read
// and its refusals, the product check, the confirmation and the hand-over.
#include <gtest/gtest.h>

#include "device/device_link.h"
#include "update/update_rig.h"

namespace ombrix::testing {
namespace {

// Expected texts are taken from the table by number, so rewording an entry doesn't break the tests
// that use this.
std::string English(int index) { return std::string(LocalizedText(TextSet::English, index)); }

// Each test gets a fresh rig: simulated controller, file, chooser, messages and worker, with the
// handler under test in rig.selection.
class SelectionTest : public ::testing::Test {
 protected:
  // Runs after every test of the fixture, so whichever way a click ends, the controller's handle
  // must have been closed. A handle that went to a worker which never ran counts as open, and such
  // a test has to release it itself.
  void TearDown() override { EXPECT_EQ(rig.backend.OpenHandleCount(), 0); }

  // What a click that stopped before the hand-over leaves alone.
  void ExpectNoWorkerAndButtonUntouched() {
    EXPECT_EQ(rig.worker.starts, 0);
    EXPECT_TRUE(rig.worker.handedOver.empty());
    // Empty means the button was not set at all, not even disabled and enabled again.
    EXPECT_TRUE(rig.controls.buttonStates.empty());
    EXPECT_FALSE(rig.parts.session.IsUpdateRunning());
  }

  UpdateRig rig;
};

// The worker runs as soon as it is started, so when OnUsbUpdate returns the update is complete and
// both boxes have been shown. The session still counts as running, because only OnUpdateEnded
// clears that.
TEST_F(SelectionTest, ConfirmedUpdateRunsFromTheClickToTheResult) {
  rig.StoreImage({.imageSize = 8192, .version = 231});
  rig.RunWorkerWhenStarted();
  rig.selection.OnUsbUpdate();

  EXPECT_EQ(rig.controls.doneLabelHidden, 1);
  EXPECT_EQ(rig.chooser.lastFileTypeLabel, "File type");  // text 3; which files, the chooser knows
  EXPECT_EQ(rig.chooser.askedBufferChars, 256u);
  EXPECT_EQ(rig.chooser.lastInitialFolder, rig.chooser.currentFolder);
  // The order counts: 3 labels the chooser's file type, 15 and 18 are the two labels of the
  // confirmation, and 6 is its caption.
  EXPECT_EQ(rig.texts.loaded, (std::vector<int>{3, 15, 18, 6}));
  EXPECT_EQ(rig.parts.state.m_firmwarePath, kImagePath);
  EXPECT_EQ(rig.parts.state.m_header.VersionValue(), rig.header.VersionValue());
  // Still the version read at the click, though the controller has been updated to 231 by now.
  EXPECT_EQ(rig.parts.state.m_deviceVersion, VersionValue(230, 0));

  const std::vector<ShownMessage> shown = rig.messages.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Firmware Version:  2.31 and current is 2.30 \n");
  EXPECT_EQ(shown[0].caption, English(6));
  EXPECT_EQ(shown[0].buttons, MessageButtons::OkCancel);
  EXPECT_EQ(shown[1].text, kUpdateSuccessText);
  EXPECT_EQ(shown[1].caption, std::nullopt);
  EXPECT_EQ(rig.controller.EndedVersion(), VersionValue(231, 0));

  // The button stays disabled until the interface thread hears that the worker has ended.
  EXPECT_EQ(rig.worker.handedOver.size(), 1u);
  // Where the check found it goes with the job: the reconnection takes only a controller there.
  EXPECT_EQ(rig.worker.handedOverLocations, std::vector<std::string>{rig.controller.Config().location});
  EXPECT_EQ(rig.controls.buttonStates, std::vector<bool>{false});
  EXPECT_TRUE(rig.parts.session.IsUpdateRunning());
  rig.parts.session.OnUpdateEnded();
  EXPECT_FALSE(rig.parts.session.IsUpdateRunning());
  EXPECT_EQ(rig.controls.ButtonEnabled(), true);
}

// The worker is started but does not run, which holds the session in the middle of an update for
// as long as the test needs.
TEST_F(SelectionTest, WhileAnUpdateRunsTheClickDoesNothingAndDetectionKeepsTheButtonDisabled) {
  rig.StoreImage({});
  rig.selection.OnUsbUpdate();  // the worker "runs" until OnUpdateEnded
  ASSERT_TRUE(rig.parts.session.IsUpdateRunning());
  const FirmwareHeader running = rig.parts.state.m_header;

  // Another choice than the first, so a second click that got through would show in the stored
  // path.
  rig.chooser.choice = "/images/other.dat";
  rig.selection.OnUsbUpdate();
  // Both counts stay at 1: the click must be turned away before the label is hidden and before the
  // chooser opens.
  EXPECT_EQ(rig.chooser.shown, 1);
  EXPECT_EQ(rig.controls.doneLabelHidden, 1);
  EXPECT_EQ(rig.parts.state.m_firmwarePath, kImagePath);
  EXPECT_EQ(rig.parts.state.m_header.VersionValue(), running.VersionValue());

  rig.parts.session.DetectDevice();
  EXPECT_EQ(rig.controls.ButtonEnabled(), false);

  rig.parts.session.OnUpdateEnded();
  EXPECT_EQ(rig.controls.ButtonEnabled(), true);
  // The handle went to the worker; the stand-in worker never ran, so close it here.
  rig.worker.running.reset();
}

// Marks the session directly, without a click or a worker, so whatever is opened or sent here can
// only come from the detection.
TEST_F(SelectionTest, WhileAnUpdateRunsDetectionOpensNothingAndTheButtonStaysDisabled) {
  rig.parts.session.MarkRunning();
  rig.parts.session.DetectDevice();
  EXPECT_EQ(rig.controls.buttonStates, std::vector<bool>{false});
  // Detection must leave the controller alone during an update, when the worker has a handle of
  // its own in use.
  EXPECT_TRUE(rig.backend.OpenedPaths().empty());
  EXPECT_TRUE(rig.controller.Sent().empty());

  rig.parts.session.MarkNotRunning();
  rig.parts.session.DetectDevice();
  EXPECT_EQ(rig.controls.ButtonEnabled(), true);
}

// By the time the start fails, the button is disabled and the controller opened for the worker.
// All of it has to be undone: the handle closed, the running mark cleared and the button set
// again.
TEST_F(SelectionTest, WorkerThatCannotStartGivesTheControllerBackAndSaysSo) {
  rig.StoreImage({});
  rig.worker.startSucceeds = false;
  rig.selection.OnUsbUpdate();
  EXPECT_EQ(rig.worker.starts, 1);
  // The last box, since the confirmation was shown before it.
  EXPECT_EQ(rig.messages.Texts().back(), kUpdateErrorText);
  EXPECT_FALSE(rig.parts.session.IsUpdateRunning());
  // Disabled for the hand-over, then set by a fresh detection.
  EXPECT_EQ(rig.controls.buttonStates, (std::vector<bool>{false, true}));
  // The handle is closed (TearDown), and a new click is taken.
  rig.selection.OnUsbUpdate();
  // The second click got as far as the chooser, which it could not do with the session still
  // marked as running.
  EXPECT_EQ(rig.chooser.shown, 2);
}

// The answer is queued before the click because the handler asks and gets its answer within the
// same call. Cancelling shows no further box, so the confirmation is the only one.
TEST_F(SelectionTest, CancelledConfirmationClosesTheControllerAndStartsNothing) {
  rig.StoreImage({});
  rig.messages.AnswerNext(MessageAnswer::Cancel);
  rig.selection.OnUsbUpdate();
  EXPECT_EQ(rig.messages.Shown().size(), 1u);
  EXPECT_EQ(rig.texts.cancelledConfirmations, 1);
  ExpectNoWorkerAndButtonUntouched();
}

TEST_F(SelectionTest, CancelledChooserChangesNothingButTheDoneLabel) {
  rig.StoreImage({});
  rig.chooser.choice.reset();
  // A path from before the click, so that one cleared or overwritten by the cancelled chooser
  // would be noticed.
  rig.parts.state.m_firmwarePath = "/images/before.dat";
  rig.selection.OnUsbUpdate();
  EXPECT_EQ(rig.controls.doneLabelHidden, 1);
  EXPECT_EQ(rig.parts.state.m_firmwarePath, "/images/before.dat");
  EXPECT_EQ(rig.parts.state.m_header.VersionValue(), 0u);
  EXPECT_TRUE(rig.backend.OpenedPaths().empty());
  EXPECT_TRUE(rig.messages.Shown().empty());
  ExpectNoWorkerAndButtonUntouched();
}

// The chooser is cancelled in each round, so every click ends there and one rig serves all three
// lengths.
TEST_F(SelectionTest, CurrentFolderThatDoesNotFitTheBufferIsNotPassedOn) {
  rig.chooser.choice.reset();
  const struct {
    std::size_t length;
    bool passed;
  } cases[] = {{255, true}, {256, false}, {300, false}};  // 255 characters and the terminator fit
  for (const auto& c : cases) {
    // Made whole and then marked: gcc 12 misreads "/" + std::string(...) as an overlapping copy.
    std::string folder(c.length, 'f');
    folder.front() = '/';
    rig.chooser.currentFolder = folder;
    rig.selection.OnUsbUpdate();
    EXPECT_EQ(rig.chooser.lastInitialFolder.has_value(), c.passed) << c.length;
  }
}

// --- the header read

struct FileCase {
  std::string name;
  // Runs after the complete image is stored, so a row only has to replace or break that file.
  std::function<void(UpdateRig&)> arrange;
  bool refused;  // text 17; otherwise the handler goes on to the confirmation
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

// Needs both bases: the fixture for its rig and closing check, and the interface for the
// parameter, since TestWithParam would bring a second ::testing::Test.
class ImageFileTest : public SelectionTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ImageFileTest, IncompleteImageIsRefusedAndTheLastHeaderKept) {
  const FileCase& c = GetParam();
  rig.StoreImage({.imageSize = 4096});
  // A header left by an earlier choice, with a version unlike the stored image's, so the test can
  // tell whether it was kept or replaced.
  FirmwareHeader before = MakeHeader({.version = 777});
  rig.parts.state.m_header = before;
  c.arrange(rig);
  // Serves both kinds of row: it answers the refusal's box, or declines the confirmation of a good
  // image. Either way no worker starts, and the closing check fits all rows.
  rig.messages.AnswerNext(MessageAnswer::Cancel);
  rig.selection.OnUsbUpdate();

  // The path is kept even when the image is refused; only the header waits for a complete file.
  EXPECT_EQ(rig.parts.state.m_firmwarePath, kImagePath);
  if (c.refused) {
    const std::vector<ShownMessage> shown = rig.messages.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, English(17));
    EXPECT_EQ(shown[0].caption, std::nullopt);
    EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(rig.parts.state.m_header.VersionValue(), before.VersionValue());
    EXPECT_TRUE(rig.backend.OpenedPaths().empty());  // the controller is not even looked for
  } else {
    EXPECT_EQ(rig.messages.Shown().at(0).buttons, MessageButtons::OkCancel);
    EXPECT_EQ(rig.parts.state.m_header.VersionValue(), rig.header.VersionValue());
  }
  ExpectNoWorkerAndButtonUntouched();
}

// The stored image as a file of exactly `size` bytes. The whole file is 28 + 4096 = 4124 bytes: 28
// + 4095 cuts its last byte, and 28 + 5000 adds 904 zeros after the payload.
std::vector<std::uint8_t> FileOf(const UpdateRig& rig, std::size_t size) {
  std::vector<std::uint8_t> file = MakeImageFile(rig.header, rig.payload);
  file.resize(size);
  return file;
}

// The lambda at the end makes each row's name part of the test's name, so gtest needs the names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageFileTest,
    ::testing::Values(
        FileCase{"ShorterThanAHeader", [](UpdateRig& r) { r.imageFile.Store(kImagePath, FileOf(r, 27)); }, true},
        FileCase{"HeaderOnly", [](UpdateRig& r) { r.imageFile.Store(kImagePath, FileOf(r, 28)); }, true},
        FileCase{"OneByteShortOfItsImage", [](UpdateRig& r) { r.imageFile.Store(kImagePath, FileOf(r, 28 + 4095)); },
                 true},
        FileCase{"ReadFailsAfterTheOpen", [](UpdateRig& r) { r.imageFile.FailReads(true); }, true},
        FileCase{"ExactlyItsImage", [](UpdateRig&) {}, false},
        FileCase{"LongerThanItsImage", [](UpdateRig& r) { r.imageFile.Store(kImagePath, FileOf(r, 28 + 5000)); },
                 false}),
    [](const auto& testCase) { return testCase.param.name; });

// Unlike a file that opens but can't be read in full, this one brings no box. The path is already
// stored by then, while the header stays at its initial value.
TEST_F(SelectionTest, FileThatCannotBeOpenedStopsSilently) {
  rig.StoreImage({});
  rig.imageFile.GoneAfter(0);
  rig.selection.OnUsbUpdate();
  EXPECT_EQ(rig.parts.state.m_firmwarePath, kImagePath);
  EXPECT_EQ(rig.parts.state.m_header.VersionValue(), 0u);
  EXPECT_TRUE(rig.messages.Shown().empty());
  ExpectNoWorkerAndButtonUntouched();
}

// --- the controller

TEST_F(SelectionTest, NoControllerAtTheClickIsToldAndNothingStarts) {
  rig.StoreImage({});
  rig.controller.Unplug();
  rig.selection.OnUsbUpdate();
  const std::vector<ShownMessage> shown = rig.messages.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, English(11));
  EXPECT_EQ(shown[0].caption, std::nullopt);
  EXPECT_EQ(shown[0].buttons, MessageButtons::Ok);
  ExpectNoWorkerAndButtonUntouched();
}

// A plain TEST because the rig needs another configuration than the fixture's. TearDown doesn't
// run for it, so the handle check is repeated at the end.
TEST(SelectionControllerTest, ControllerOnlyUnderTheSecondBootIdCountsAsNone) {
  sim::SimConfig config = DefaultSimConfig();
  config.usbProductId = g_bootProductIds[1];
  UpdateRig rig(config);
  rig.StoreImage({});
  rig.selection.OnUsbUpdate();
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{English(11)});
  EXPECT_EQ(rig.worker.starts, 0);
  EXPECT_EQ(rig.backend.OpenHandleCount(), 0);
}

// `texts` lists the boxes in the order they appear, so a row also fixes that there are no others.
struct RefusalCase {
  std::string name;
  std::uint32_t imageProductId;
  bool silentQuery;
  std::vector<std::string> texts;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class RefusalTest : public SelectionTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ImageForAnotherProductIsRefusedWithBothIds) {
  if (GetParam().silentQuery)
    rig.controller.AddFault({.kind = sim::FaultKind::NoAnswer, .command = command_code::kGetDevicePid, .times = -1});
  rig.StoreImage({.productId = GetParam().imageProductId});
  rig.selection.OnUsbUpdate();
  EXPECT_EQ(rig.messages.Texts(), GetParam().texts);
  for (const ShownMessage& shown : rig.messages.Shown()) {
    EXPECT_EQ(shown.caption, std::nullopt);
    EXPECT_EQ(shown.buttons, MessageButtons::Ok);
  }
  // The product check comes before the version is asked for, so a refused image must leave no such
  // request among the reports sent.
  EXPECT_TRUE(rig.controller.Sent(sim::kVersionRequestCommand).empty());
  ExpectNoWorkerAndButtonUntouched();
}

// The image's id is compared with what the controller answers to the query, c3be, not with its USB
// id: OtherProduct carries that USB id, c3a7, and is refused. In SilentQuery the image's id is the
// right one, and the refusal comes from the unanswered query leaving 0.
INSTANTIATE_TEST_SUITE_P(
    Ids, RefusalTest,
    ::testing::Values(
        // Widened to 32 bits: the low half alone matching is not enough.
        RefusalCase{"UpperBitsSet", 0x1C3BE, false,
                    {"The firmware is not supported \nfilePid:1c3be \nfind pid:c3be \n"}},
        RefusalCase{"OtherProduct", 0xC3A7, false, {"The firmware is not supported \nfilePid:c3a7 \nfind pid:c3be \n"}},
        // The query's own box, then the refusal with 0 for the controller.
        RefusalCase{"SilentQuery", 0xC3BE, true,
                    {"crc error", "The firmware is not supported \nfilePid:c3be \nfind pid:0 \n"}}),
    [](const auto& testCase) { return testCase.param.name; });

// --- the texts

struct ConfirmationCase {
  // Versions are whole hundredths: 123 is shown as 1.23. The image's version and beta are separate
  // fields, while the device's come packed in one number by VersionValue.
  std::uint16_t imageVersion;
  std::uint16_t imageBeta;
  std::uint32_t deviceVersion;
  std::string text;
  friend void PrintTo(const ConfirmationCase& c, std::ostream* os) { *os << c.text; }
};

class ConfirmationTest : public ::testing::TestWithParam<ConfirmationCase> {};

TEST_P(ConfirmationTest, VersionsWithTwoDecimalsAndBetasOnlyWhereNotZero) {
  const ConfirmationCase& c = GetParam();
  // The image's label comes first and the controller's second, though their numbers in the table,
  // 18 and 15, run the other way.
  EXPECT_EQ(FormatConfirmation(English(18), English(15), MakeHeader({.version = c.imageVersion, .beta = c.imageBeta}),
                               c.deviceVersion),
            c.text);
}

// The first four rows take each combination of betas. 5 and 1234 show the padding and a longer
// whole part (0.05, 12.34), and 65535 is the largest value a 16-bit field holds.
INSTANTIATE_TEST_SUITE_P(
    Formats, ConfirmationTest,
    ::testing::Values(
        ConfirmationCase{123, 0, VersionValue(120, 0), "Firmware Version:  1.23 and current is 1.20 \n"},
        ConfirmationCase{123, 2, VersionValue(120, 0), "Firmware Version:  1.23 beta:2 and current is 1.20 \n"},
        ConfirmationCase{123, 0, VersionValue(120, 7), "Firmware Version:  1.23 and current is 1.20 beta:7 \n"},
        ConfirmationCase{123, 2, VersionValue(120, 7), "Firmware Version:  1.23 beta:2 and current is 1.20 beta:7 \n"},
        ConfirmationCase{5, 0, VersionValue(1234, 0), "Firmware Version:  0.05 and current is 12.34 \n"},
        ConfirmationCase{65535, 65535, VersionValue(65535, 65535),
                         "Firmware Version:  655.35 beta:65535 and current is 655.35 beta:65535 \n"},
        ConfirmationCase{0, 0, 0, "Firmware Version:  0.00 and current is 0.00 \n"}));

TEST(ConfirmationTextTest, LabelsInEitherLanguagePassThroughWhole) {
  const std::string image(LocalizedText(TextSet::Chinese, 18));
  const std::string current(LocalizedText(TextSet::Chinese, 15));
  // The formatter puts its own space between label and version. The two spaces after the English
  // "Firmware Version:" therefore come from a label that already ends in one.
  EXPECT_EQ(FormatConfirmation(image, current, MakeHeader({.version = 231, .beta = 1}), VersionValue(230, 0)),
            image + " 2.31 beta:1 " + current + " 2.30 \n");
}

}  // namespace
}  // namespace ombrix::testing
