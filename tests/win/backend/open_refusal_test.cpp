// What the Windows backend makes of CreateFileW's refusals, and what the search then returns
// beside what it found. Wine's HID stack opens every interface it lists, so the refusals come
// from paths that Windows refuses the same way: a file the test holds without sharing it, and a
// folder, which no one opens for reading and writing (the system's ERROR_ACCESS_DENIED, as for
// an interface the system keeps for itself). The system's own codes, through the backend's own
// open.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/device_search.h"
#include "platform/win32/device_path.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf8.h"
#include "platform/win32/win32_hid_backend.h"
#include "ports/forwarding_backend.h"

namespace ombrix {
namespace {

// A folder of its own, removed with what the test left in it.
class RefusalFolder {
 public:
  RefusalFolder() {
    m_folder = std::filesystem::temp_directory_path() / ("ombrix-refusal-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(m_folder);
  }
  ~RefusalFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  RefusalFolder(const RefusalFolder&) = delete;
  RefusalFolder& operator=(const RefusalFolder&) = delete;

  // A file (or a folder) of this name, made and closed; the marker of interface 2 in its name, so
  // the search takes it for a boot loader's interface.
  std::filesystem::path Make(const std::string& name, bool folder = false) const {
    const std::filesystem::path path = m_folder / (name + "#vid_e7a3&pid_c3a7&mi_02");
    if (folder) std::filesystem::create_directory(path);
    else UniqueHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return path;
  }

 private:
  std::filesystem::path m_folder;
};

std::string Utf8(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

// The real backend's open over a list of the paths given, described as the Windows list
// describes them.
class ListedPaths final : public ForwardingBackend {
 public:
  ListedPaths(HidBackend& inner, std::vector<std::string> paths) : ForwardingBackend(inner), m_paths(std::move(paths)) {}
  std::unique_ptr<InterfaceList> ListInterfaces() override { return std::make_unique<List>(m_paths); }

 private:
  class List final : public InterfaceList {
   public:
    explicit List(const std::vector<std::string>& paths) : m_paths(paths) {}
    Entry GetInterface(std::uint32_t index, InterfaceDescription& described) override {
      described = index < m_paths.size() ? DescribeDevicePath(m_paths[index]) : InterfaceDescription{};
      return index < m_paths.size() ? Entry::Ok : Entry::Missing;
    }

   private:
    const std::vector<std::string>& m_paths;
  };
  std::vector<std::string> m_paths;
};

TEST(Win32OpenRefusal, HeldAndClosedInterfacesAreToldApartWithTheSystemsCodeAndWords) {
  RefusalFolder folder;
  const std::filesystem::path held = folder.Make("held");
  const std::filesystem::path closed = folder.Make("closed", true);
  // Another program's handle that shares nothing.
  const UniqueHandle holder(::CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(holder.Valid()) << ::GetLastError();

  Win32HidBackend backend;
  const struct {
    std::filesystem::path path;
    HidError::Kind kind;
    DWORD code;
  } cases[] = {
      {held, HidError::Kind::InUse, ERROR_SHARING_VIOLATION},
      {closed, HidError::Kind::AccessDenied, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    const OpenResult refused = backend.Open(Utf8(c.path));
    EXPECT_FALSE(refused.Opened()) << c.path;
    EXPECT_EQ(refused.error.kind, c.kind) << c.path;
    EXPECT_EQ(refused.error.systemCode, static_cast<int>(c.code)) << c.path;
    EXPECT_FALSE(refused.error.message.empty()) << c.path;
    EXPECT_EQ(refused.error.ids, std::nullopt) << c.path;  // a file tells no HID ids, even to a query
  }
  EXPECT_EQ(backend.OpenHandleCount(), 0);

  // The search finds no controller, and says which interfaces it could not open and why; one
  // that is gone is not mentioned.
  ListedPaths listed(backend, {Utf8(held), Utf8(closed), Utf8(folder.Make("gone").replace_filename("none#mi_02"))});
  const DeviceSearch search = FindDevice(listed, 0xE7A3, 0xC3A7);
  EXPECT_FALSE(search.found);
  ASSERT_EQ(search.unopened.size(), 2U);
  EXPECT_EQ(search.unopened[0].path, Utf8(held));
  EXPECT_EQ(search.unopened[0].error.kind, HidError::Kind::InUse);
  EXPECT_EQ(search.unopened[1].path, Utf8(closed));
  EXPECT_EQ(search.unopened[1].error.kind, HidError::Kind::AccessDenied);
}

}  // namespace
}  // namespace ombrix
