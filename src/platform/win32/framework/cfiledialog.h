#pragma once
// CFileDialog: the system's file-open (or save) dialog, modal to its owner. The newer dialog
// (IFileOpenDialog, Windows Vista on) is shown wherever the system offers it and the caller
// asks for it; otherwise the older one (GetOpenFileNameW), with the same settings.
//
// Settings and how the newer dialog receives them:
//   filter "label|pattern|...||"  one file type per pair (SetFileTypes), the first selected;
//   default extension             SetDefaultExtension, as given;
//   initial file name             SetFileName, when not empty;
//   m_ofn.lpstrInitialDir         the folder it opens in (SetFolder), when set and it exists;
//   flags (OFN_*)                 OFN_OVERWRITEPROMPT, OFN_FILEMUSTEXIST, OFN_PATHMUSTEXIST and
//                                 OFN_NOCHANGEDIR become their FOS_* twins on top of the
//                                 dialog's own defaults; OFN_HIDEREADONLY has no twin (the newer
//                                 dialog has no read-only box). Only file-system items can be
//                                 chosen (FOS_FORCEFILESYSTEM).
#include <windows.h>
#include <commdlg.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/framework/cstring.h"
#include "platform/win32/framework/cwnd.h"

class CFileDialog {
 public:
  // `size`: the size the older dialog is told for m_ofn; 0 for the system's default.
  CFileDialog(BOOL openFileDialog, const wchar_t* defaultExtension = nullptr, const wchar_t* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const wchar_t* filter = nullptr,
              CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Shows the dialog and waits until the user closes it. IDOK when a file was chosen (its path
  // then in GetPathName), IDCANCEL otherwise (also when the dialog could not be shown).
  INT_PTR DoModal();

  // The full path of the chosen file; empty before DoModal returned IDOK.
  CString GetPathName() const { return CString(m_path); }

  // Which dialog the last DoModal showed: true for the newer one.
  bool ShowedVistaStyle() const { return m_showedVista; }

  // The description record of the older dialog. Callers may set lpstrInitialDir (which must
  // stay valid until DoModal returns); DoModal fills in the rest.
  OPENFILENAMEW m_ofn{};

  // "a|b|c|d||" -> {(a, b), (c, d)}. Stops at the first empty label; a label without a pattern
  // is dropped.
  static std::vector<std::pair<std::wstring, std::wstring>> ParseFilter(const wchar_t* filter);

 private:
  // Shows the newer dialog; false (and `result` untouched) when the system does not offer it.
  bool ShowVista(HWND owner, INT_PTR& result);
  INT_PTR ShowClassic(HWND owner);

  bool m_open;
  std::wstring m_defaultExtension;
  std::wstring m_fileName;
  DWORD m_flags;
  std::vector<std::pair<std::wstring, std::wstring>> m_filter;
  CWnd* m_parent;
  bool m_vistaStyle;
  bool m_showedVista = false;
  std::wstring m_path;
};
