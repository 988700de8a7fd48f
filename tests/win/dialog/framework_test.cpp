// Our class layer where the dialog's tests do not already show it: formatting and resource
// strings, the application name, message maps, file sharing, and both file-open dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/framework/cfile.h"
#include "platform/win32/framework/cfiledialog.h"
#include "platform/win32/framework/cstring.h"
#include "platform/win32/framework/cwinapp.h"
#include "platform/win32/framework/message_map.h"
#include "win/dialog/window_driver.h"

namespace ombrix::testing {
namespace {

TEST(CStringTest, FormatsPrintfStyleWithWideStrings) {
  CString text;
  // As a double 12.345 lies slightly above the tie, so two decimals give 12.35 and not 12.34.
  text.Format(L"%s|%x|%.02f|%d", L"ab", 0xC3BEu, 12.345, -7);
  EXPECT_EQ(text, L"ab|c3be|12.35|-7");
  // The h prefix marks the argument as a narrow string although the format is wide. The second
  // call also shows that Format replaces the earlier text and does not append to it.
  text.Format(L"%hs", "narrow");
  EXPECT_EQ(text, L"narrow");
}

TEST(CStringTest, LoadsStringResourcesAndLeavesMissingOnesAlone) {
  CString text(L"before");
  // Windows stores strings in blocks of 16, and id n sits in block n / 16 + 1. So 250 comes from
  // block 16, 147 from block 10, and the 5 tried below would need block 1.
  EXPECT_TRUE(text.LoadString(250));
  EXPECT_EQ(text, L"USB Update");
  EXPECT_TRUE(text.LoadString(147));
  EXPECT_EQ(text, L"固件版本: ");
  EXPECT_FALSE(text.LoadString(200)) << "between the two sets";
  EXPECT_FALSE(text.LoadString(5)) << "a block that does not exist";
  // Two failed loads came after 147, so this proves that a failure neither clears nor changes the
  // text.
  EXPECT_EQ(text, L"固件版本: ");
}

TEST(AppName, IsTheExecutablesFileNameWithoutPathAndExtension) {
  // Either slash ends the folder part, and just the last dot of what remains starts the extension.
  // A dot in a folder name does not count (a.b\tool gives tool), and a name that begins with its
  // single dot is kept whole.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"C:\\Program Files\\x\\update.EXE", L"update"},
      {L"update.exe", L"update"},
      {L"Z:/tools/renamed.exe", L"renamed"},
      {L"C:\\a.b\\tool", L"tool"},
      {L"C:\\x\\my.tool.exe", L"my.tool"},
      {L"C:\\x\\.hidden", L".hidden"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(AppNameFromModulePath(path), name) << path;
  // This one depends on the running program, so renaming the test executable breaks it.
  EXPECT_STREQ(AfxGetAppName(), L"dialog_tests");
}

TEST(FileDialogFilter, SplitsIntoLabelAndPatternPairs) {
  using Types = std::vector<std::pair<std::wstring, std::wstring>>;
  EXPECT_EQ(CFileDialog::ParseFilter(L"File type(*.dat)|*.dat||"), (Types{{L"File type(*.dat)", L"*.dat"}}));
  EXPECT_EQ(CFileDialog::ParseFilter(L"A|*.a|B|*.b;*.c||"), (Types{{L"A", L"*.a"}, {L"B", L"*.b;*.c"}}));
  EXPECT_EQ(CFileDialog::ParseFilter(L"A|*.a"), (Types{{L"A", L"*.a"}}));
  // A label without a pattern makes no pair, so the result is empty and not a pair with an empty
  // half.
  EXPECT_EQ(CFileDialog::ParseFilter(L"A||"), Types{});
  EXPECT_EQ(CFileDialog::ParseFilter(L""), Types{});
  EXPECT_EQ(CFileDialog::ParseFilter(nullptr), Types{});
}

// Two classes with message maps: the derived one overrides one of the base's entries.
class BaseTarget : public CCmdTarget {
 public:
  // Static and not virtual, so that a derived map can name exactly this class's map as its parent.
  // The map itself is a static local because its address is used after the call returns.
  static const MessageMap* GetThisMessageMap() {
    static const MessageMapEntry entries[] = {
        OnMessage<BaseTarget, &BaseTarget::OnTimer>(WM_TIMER),
        OnCommand<BaseTarget, &BaseTarget::OnOk>(IDOK),
    };
    static const MessageMap map{&CCmdTarget::GetThisMessageMap, entries, std::size(entries)};
    return &map;
  }
  // The virtual half of the pair: a lookup that starts from any object begins at the map of its
  // real class.
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  void OnTimer(UINT_PTR id) { calls.push_back("base timer " + std::to_string(id)); }
  void OnOk() { calls.push_back("base ok"); }
  // Shared by the handlers of both classes, so one list shows which handler ran and in which
  // order.
  std::vector<std::string> calls;
};

class DerivedTarget : public BaseTarget {
 public:
  // Lists just what this class replaces or adds. IDOK is missing here on purpose of the test: it
  // has to be found through the link to the base's map.
  static const MessageMap* GetThisMessageMap() {
    static const MessageMapEntry entries[] = {
        OnMessage<DerivedTarget, &DerivedTarget::OnTimer>(WM_TIMER),
        OnMessage<DerivedTarget, &DerivedTarget::OnChange>(WM_DEVICECHANGE),
        OnCommand<DerivedTarget, &DerivedTarget::OnGo>(1007, BN_CLICKED),
    };
    static const MessageMap map{&BaseTarget::GetThisMessageMap, entries, std::size(entries)};
    return &map;
  }
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  // This hides the base's OnTimer and does not override it, as neither is virtual. The derived one
  // runs because its map is searched first.
  void OnTimer(UINT_PTR id) { calls.push_back("derived timer " + std::to_string(id)); }
  BOOL OnChange(UINT type, DWORD_PTR data) {
    calls.push_back("change " + std::to_string(type) + " " + std::to_string(data));
    return TRUE;
  }
  void OnGo() { calls.push_back("go"); }
};

TEST(MessageMapTest, FindsTheMostDerivedEntryThenTheBasesAndHandsOverTheArguments) {
  DerivedTarget target;
  // Does the work of a window procedure in two steps, lookup and call. The optional keeps "no
  // entry" apart from a handler that ran and gave 0.
  auto dispatch = [&target](UINT message, UINT code, UINT id, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    const MessageMapEntry* entry = FindMessageEntry(target.GetMessageMap(), message, code, id);
    if (!entry) return std::nullopt;
    return entry->thunk(target, w, l);
  };
  // OnTimer returns void, which comes out as 0, and the 5 in w arrives as its timer id.
  EXPECT_EQ(dispatch(WM_TIMER, 0, 0, 5, 0), std::optional<LRESULT>(0));
  // A handler with a result has it passed through. Both parameters arrive too: 0x8004 is logged
  // below in decimal as 32772.
  EXPECT_EQ(dispatch(WM_DEVICECHANGE, 0, 0, 0x8004, 42), std::optional<LRESULT>(TRUE));
  EXPECT_EQ(dispatch(WM_COMMAND, BN_CLICKED, 1007, 0, 0), std::optional<LRESULT>(0));
  // The IDOK entry names no notification code and is found with 0, which is also the value of
  // BN_CLICKED.
  EXPECT_EQ(dispatch(WM_COMMAND, 0, IDOK, 0, 0), std::optional<LRESULT>(0));
  EXPECT_EQ(dispatch(WM_COMMAND, BN_DOUBLECLICKED, 1007, 0, 0), std::nullopt) << "another notification";
  EXPECT_EQ(dispatch(WM_COMMAND, BN_CLICKED, 1008, 0, 0), std::nullopt) << "another control";
  EXPECT_EQ(dispatch(WM_PAINT, 0, 0, 0, 0), std::nullopt);
  // OnCmdMsg reaches the same base entry without the lambda, which is why "base ok" stands twice
  // in the list below. The three failed lookups leave no trace there.
  EXPECT_TRUE(target.OnCmdMsg(IDOK, 0, 0, 0));
  EXPECT_EQ(target.calls,
            (std::vector<std::string>{"derived timer 5", "change 32772 42", "go", "base ok", "base ok"}));
}

// Owns a folder for the length of a test. The process id keeps parallel runs apart, but two
// objects alive in one process would share the folder, and the first to go would delete it for
// both.
class TempFolder {
 public:
  TempFolder() : path(std::filesystem::temp_directory_path() / ("ombrix-framework-" + std::to_string(::GetCurrentProcessId()))) {
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure without a filesystem exception, which would
    // end the program if it left a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test opens it. Binary mode keeps newline bytes as given.
    std::ofstream(path / name, std::ios::binary) << bytes;
    return path / name;
  }
  std::filesystem::path path;
};

TEST(CFileTest, ExclusiveOpenKeepsOthersOutAndReadsStopAtTheEnd) {
  TempFolder folder;
  const std::filesystem::path path = folder.Write("ten.bin", "0123456789");
  CFile file;
  ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead | CFile::shareExclusive));
  CFile other;
  // The second open denies nothing to others and still fails, so it is the first handle's sharing
  // mode that decides.
  EXPECT_FALSE(other.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) << "held exclusively";
  EXPECT_EQ(file.GetLength(), 10u);
  EXPECT_EQ(file.Seek(4, CFile::begin), 4u);
  char buffer[16] = {};
  // Starts as true so that the check below proves that Read clears it.
  bool failed = true;
  // From offset 4 of 10 bytes, 6 are left. Asking for 16 gives a short count, which is not a
  // failure.
  EXPECT_EQ(file.Read(buffer, sizeof(buffer), &failed), 6u);
  EXPECT_FALSE(failed);
  EXPECT_EQ(std::string(buffer, 6), "456789");
  file.Close();
  // The same file opens once the exclusive handle is closed.
  EXPECT_TRUE(other.Open(path.c_str(), CFile::modeRead));
  EXPECT_FALSE(CFile().Open((folder.path / "missing.bin").c_str(), CFile::modeRead));
}

// Both the newer and the older file-open dialog, each on a thread of its own as a modal dialog
// would run, driven like the user: a name typed relative to the folder it opened in, or Cancel.
class FileDialogTest : public ::testing::TestWithParam<bool> {};

TEST_P(FileDialogTest, OpensInTheInitialFolderAndGivesTheChosenPathOrCancel) {
  const bool vista = GetParam();
  TempFolder folder;
  folder.Write("chosen.dat", "x");
  const std::wstring initial = folder.path.wstring();
  for (const bool choose : {true, false}) {
    SCOPED_TRACE(choose ? "choose" : "cancel");
    std::promise<DWORD> threadId;
    std::promise<std::tuple<INT_PTR, std::wstring, bool>> outcome;
    // The thread captures locals by reference, so it must be joined before this round of the loop
    // ends.
    std::thread thread([&] {
      // Sent before the dialog exists, because DoModal blocks this thread and the test needs the
      // id to look for its window.
      threadId.set_value(::GetCurrentThreadId());
      CFileDialog dialog(TRUE, L"*.*", L"", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"Images(*.dat)|*.dat||", nullptr,
                         0, vista ? TRUE : FALSE);
      // Just the pointer is stored here, so the string has to live until DoModal returns.
      dialog.m_ofn.lpstrInitialDir = initial.c_str();
      const INT_PTR result = dialog.DoModal();
      outcome.set_value({result, dialog.GetPathName().Str(), dialog.ShowedVistaStyle()});
    });
    const DWORD id = threadId.get_future().get();
    HWND shown = nullptr;
    WaitUntil([&] { return (shown = FindOwnerlessDialog(id)) != nullptr && IsFileDialog(shown); });
    const bool driven = shown && (choose ? ChooseInFileDialog(shown, L"chosen.dat") : Press(shown, IDCANCEL));
    // Taken once, outside the polling below, since a promise gives out its future a single time.
    auto result = outcome.get_future();
    // Whatever happened, the dialog's thread must end before this test does.
    const bool ended = WaitUntil([&] {
      if (HWND left = FindOwnerlessDialog(id)) ::PostMessageW(left, WM_COMMAND, IDCANCEL, 0);
      return result.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
    });
    // Joining a thread that is stuck in its dialog would hang, and leaving with it unjoined would
    // call std::terminate. Ending the process at once avoids both.
    if (!ended) std::_Exit(3);
    thread.join();
    // Checked after the join, because a failed ASSERT returns from the test, and a thread still
    // joinable would then end the program.
    ASSERT_TRUE(driven);
    const auto [answer, path, showedVista] = result.get();
    EXPECT_EQ(showedVista, vista);
    if (choose) {
      EXPECT_EQ(answer, IDOK);
      // Compares the files and not the strings, so another spelling of the same path still passes.
      EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(path), folder.path / "chosen.dat")) << path;
    } else {
      EXPECT_EQ(answer, IDCANCEL);
      EXPECT_TRUE(path.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, FileDialogTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& style) {
                           return std::string(style.param ? "Vista" : "Classic");
                         });

}  // namespace
}  // namespace ombrix::testing
