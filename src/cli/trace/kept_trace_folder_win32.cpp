// The kept traces' folder on Windows. The folder is held open without sharing its deletion, so
// it stays the folder checked while the run uses it; a trace is written through a handle that
// does not share deletion either, so another run's pruning cannot remove it while it is written.
#include "cli/trace/kept_trace_folder.h"

#include <windows.h>

#include <algorithm>

#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {

struct KeptFile::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
};

struct KeptFolder::Handle {
  HANDLE folder = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (folder != INVALID_HANDLE_VALUE) ::CloseHandle(folder);
  }
};

namespace {

std::string SystemWords(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  if (words.empty()) return FormatText(_("Windows error %lu"), static_cast<unsigned long>(code));
  return Utf8FromPath(std::filesystem::path(words));
}

DWORD MakeFolders(const std::filesystem::path& path) {
  std::filesystem::path reached;
  for (const std::filesystem::path& part : path) {
    reached /= part;
    if (!reached.has_relative_path()) continue;  // the drive and its root are there
    if (!::CreateDirectoryW(reached.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return ::GetLastError();
  }
  return ERROR_SUCCESS;
}

}  // namespace

KeptFile::KeptFile(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
KeptFile::~KeptFile() = default;

bool KeptFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(m_handle->file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

KeptFolder::KeptFolder(std::filesystem::path path, std::unique_ptr<Handle> handle)
    : m_path(std::move(path)), m_handle(std::move(handle)) {}
KeptFolder::~KeptFolder() = default;

std::unique_ptr<KeptFile> KeptFolder::Create(const std::string& name, std::string& why) {
  auto handle = std::make_unique<KeptFile::Handle>();
  // CREATE_NEW with the reparse point itself: a name that is there, a link that points
  // nowhere included, is never written through.
  handle->file = ::CreateFileW((m_path / PathFromUtf8(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle->file == INVALID_HANDLE_VALUE) {
    why = SystemWords(::GetLastError());
    return nullptr;
  }
  return std::make_unique<KeptFile>(std::move(handle));
}

std::vector<KeptEntry> KeptFolder::List() {
  std::vector<KeptEntry> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((m_path / L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    const std::uint64_t bytes = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entries.push_back({Utf8FromPath(std::filesystem::path(found.cFileName)), bytes});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

bool KeptFolder::Remove(const std::string& name) {
  // A trace still being written is open without FILE_SHARE_DELETE: the deletion is refused.
  return ::DeleteFileW((m_path / PathFromUtf8(name)).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

KeptFolderOpening OpenKeptFolderAt(const std::filesystem::path& path) {
  KeptFolderOpening opening;
  opening.path = path;
  const std::string shown = ShownPath(path);
  if (const DWORD error = MakeFolders(path)) {
    opening.why = FormatText(_("%s cannot be created: %s"), shown.c_str(), SystemWords(error).c_str());
    return opening;
  }
  auto handle = std::make_unique<KeptFolder::Handle>();
  handle->folder = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle->folder == INVALID_HANDLE_VALUE) {
    opening.why = FormatText(_("%s cannot be opened: %s"), shown.c_str(), SystemWords(::GetLastError()).c_str());
    return opening;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle->folder, &information)) {
    opening.why = FormatText(_("%s cannot be opened: %s"), shown.c_str(), SystemWords(::GetLastError()).c_str());
    return opening;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    opening.why = FormatText(_("%s is a symbolic link"), shown.c_str());
    return opening;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    opening.why = FormatText(_("%s cannot be opened: %s"), shown.c_str(), SystemWords(ERROR_DIRECTORY).c_str());
    return opening;
  }
  opening.folder = std::make_unique<KeptFolder>(path, std::move(handle));
  return opening;
}

KeptFolderOpening OpenKeptFolder() {
  // From the system's own environment block: the C library's wide copy of it is made only for
  // a program that starts at wmain.
  std::wstring local(MAX_PATH, L'\0');
  DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), static_cast<DWORD>(local.size()));
  if (length >= local.size()) {
    local.resize(length);
    length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local.data(), static_cast<DWORD>(local.size()));
  }
  local.resize(length < local.size() ? length : 0);
  if (!local.empty() && std::filesystem::path(local).is_absolute())
    return OpenKeptFolderAt(std::filesystem::path(local) / L"ombrix-update");
  KeptFolderOpening opening;
  opening.why = _("LOCALAPPDATA names no folder");
  return opening;
}

std::uint64_t ProcessNumber() { return ::GetCurrentProcessId(); }

}  // namespace ombrix::cli
