// CFileDialog: the newer file dialog where the system has it, the older one otherwise.
#include "platform/win32/framework/cfiledialog.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace {

// Owns one COM interface pointer and releases it.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (m_ptr) m_ptr->Release();
  }
  T* operator->() const { return m_ptr; }
  T* Get() const { return m_ptr; }
  // Call only while the reference is empty: the callee overwrites the pointer without releasing an
  // earlier one.
  T** Out() { return &m_ptr; }
  void** OutVoid() { return reinterpret_cast<void**>(&m_ptr); }

 private:
  T* m_ptr = nullptr;
};

// COM for the calling thread while the dialog is up, unless the thread already has it.
class ComScope {
 public:
  // S_FALSE, given when the thread already has a matching apartment, also succeeds and must be
  // balanced by CoUninitialize. A thread set up with the other threading model gets a failure, and
  // nothing is undone for it.
  ComScope() : m_initialized(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (m_initialized) ::CoUninitialize();
  }

 private:
  bool m_initialized;
};

// A string from CoTaskMemAlloc, freed when it goes.
class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { ::CoTaskMemFree(m_text); }
  PWSTR* Out() { return &m_text; }
  const wchar_t* Get() const { return m_text; }

 private:
  PWSTR m_text = nullptr;
};

FILEOPENDIALOGOPTIONS OptionsFromFlags(FILEOPENDIALOGOPTIONS defaults, DWORD flags) {
  // Options are only added, so a default the dialog already has stays on even when the caller
  // omits the matching OFN flag.
  FILEOPENDIALOGOPTIONS options = defaults | FOS_FORCEFILESYSTEM;
  if (flags & OFN_OVERWRITEPROMPT) options |= FOS_OVERWRITEPROMPT;
  if (flags & OFN_FILEMUSTEXIST) options |= FOS_FILEMUSTEXIST;
  if (flags & OFN_PATHMUSTEXIST) options |= FOS_PATHMUSTEXIST;
  if (flags & OFN_NOCHANGEDIR) options |= FOS_NOCHANGEDIR;
  return options;
}

// The longest path the older dialog can hand back, terminator included.
constexpr DWORD kPathBufferChars = 32768;

}  // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension, const wchar_t* fileName, DWORD flags,
                         const wchar_t* filter, CWnd* parent, DWORD size, BOOL vistaStyle)
    : m_open(openFileDialog != FALSE),
      m_defaultExtension(defaultExtension ? defaultExtension : L""),
      m_fileName(fileName ? fileName : L""),
      m_flags(flags),
      m_filter(ParseFilter(filter)),
      m_parent(parent),
      m_vistaStyle(vistaStyle != FALSE) {
  m_ofn.lStructSize = size ? size : static_cast<DWORD>(sizeof(OPENFILENAMEW));
  m_ofn.Flags = flags;
}

std::vector<std::pair<std::wstring, std::wstring>> CFileDialog::ParseFilter(const wchar_t* filter) {
  std::vector<std::pair<std::wstring, std::wstring>> types;
  if (!filter) return types;
  std::wstring_view rest(filter);
  while (!rest.empty()) {
    const std::size_t labelEnd = rest.find(L'|');
    // For "Text|*.txt||" the first pass takes the pair and leaves "|", whose empty label (labelEnd
    // 0) ends the loop. Text without any further bar is a label lacking its pattern and ends it
    // too.
    if (labelEnd == 0 || labelEnd == std::wstring_view::npos) break;
    const std::wstring_view label = rest.substr(0, labelEnd);
    rest.remove_prefix(labelEnd + 1);
    const std::size_t patternEnd = rest.find(L'|');
    // Without a closing bar patternEnd is npos, and substr then takes the whole remainder as the
    // last pattern.
    const std::wstring_view pattern = rest.substr(0, patternEnd);
    if (pattern.empty()) break;
    types.emplace_back(label, pattern);
    if (patternEnd == std::wstring_view::npos) break;
    rest.remove_prefix(patternEnd + 1);
  }
  return types;
}

INT_PTR CFileDialog::DoModal() {
  m_path.clear();
  m_showedVista = false;
  HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
  // Must outlive the interface pointers; those are local to ShowVista and so are released before
  // COM is shut down.
  ComScope com;
  INT_PTR result = IDCANCEL;
  // A cancelled dialog also returns true here, so the user is not shown a second one.
  if (m_vistaStyle && ShowVista(owner, result)) {
    m_showedVista = true;
    return result;
  }
  return ShowClassic(owner);
}

bool CFileDialog::ShowVista(HWND owner, INT_PTR& result) {
  ComRef<IFileDialog> dialog;
  const CLSID& kind = m_open ? CLSID_FileOpenDialog : CLSID_FileSaveDialog;
  if (FAILED(::CoCreateInstance(kind, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.OutVoid()))) {
    return false;
  }
  if (!m_filter.empty()) {
    std::vector<COMDLG_FILTERSPEC> specs;
    // The specs hold bare pointers into m_filter, so the pairs must be bound by reference; copies
    // would die with each pass.
    for (const auto& [label, pattern] : m_filter) specs.push_back({label.c_str(), pattern.c_str()});
    dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    // File type indexes start at 1, not 0.
    dialog->SetFileTypeIndex(1);
  }
  if (!m_defaultExtension.empty()) dialog->SetDefaultExtension(m_defaultExtension.c_str());
  if (!m_fileName.empty()) dialog->SetFileName(m_fileName.c_str());
  FILEOPENDIALOGOPTIONS defaults = 0;
  dialog->GetOptions(&defaults);
  dialog->SetOptions(OptionsFromFlags(defaults, m_flags));
  if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) {
    ComRef<IShellItem> folder;
    // A folder that cannot be resolved is skipped, and the dialog picks its own starting place.
    if (SUCCEEDED(::SHCreateItemFromParsingName(m_ofn.lpstrInitialDir, nullptr, IID_IShellItem, folder.OutVoid()))) {
      dialog->SetFolder(folder.Get());
    }
  }
  result = IDCANCEL;
  if (FAILED(dialog->Show(owner))) return true;  // cancelled, or closed without a choice
  ComRef<IShellItem> chosen;
  CoTaskString path;
  // Any failure here leaves `result` at IDCANCEL and m_path empty, as if nothing had been chosen.
  if (SUCCEEDED(dialog->GetResult(chosen.Out())) && SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, path.Out())) &&
      path.Get()) {
    m_path = path.Get();
    result = IDOK;
  }
  return true;
}

INT_PTR CFileDialog::ShowClassic(HWND owner) {
  // The older dialog takes the filter as "label\0pattern\0...\0\0".
  std::wstring filter;
  for (const auto& [label, pattern] : m_filter) {
    filter += label;
    filter += L'\0';
    filter += pattern;
    filter += L'\0';
  }
  filter += L'\0';
  std::wstring file(kPathBufferChars, L'\0');
  // Copies at most 32767 characters, so the last one stays zero and the name is terminated.
  m_fileName.copy(file.data(), file.size() - 1);
  m_ofn.hwndOwner = owner;
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : filter.c_str();
  m_ofn.nFilterIndex = 1;
  m_ofn.lpstrFile = file.data();
  m_ofn.nMaxFile = kPathBufferChars;
  m_ofn.lpstrDefExt = m_defaultExtension.empty() ? nullptr : m_defaultExtension.c_str();
  // Taken from the constructor's flags; a value the caller put in m_ofn.Flags is overwritten.
  m_ofn.Flags = m_flags | OFN_EXPLORER;
  const BOOL chosen = m_open ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  // The record must not keep pointers to our locals once we return.
  m_ofn.lpstrFilter = nullptr;
  m_ofn.lpstrFile = nullptr;
  m_ofn.nMaxFile = 0;
  m_ofn.lpstrDefExt = nullptr;
  if (!chosen) return IDCANCEL;
  // Assigning through c_str() stops at the first terminator and drops the unused rest of the
  // buffer.
  m_path = file.c_str();
  return IDOK;
}
