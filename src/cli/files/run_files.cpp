// Every file of a run checked against the others before the run touches any of them.
#include "cli/files/run_files.h"

#include "cli/files/file_identity.h"
#include "cli/terminal/utf8_path.h"
#include "cli/translation/translate.h"

namespace ombrix::cli {
namespace {

// What a file that is no plain file is, for the sentence; nullptr for a plain one.
const char* KindText(FileKind kind) {
  switch (kind) {
    case FileKind::Missing:
    case FileKind::Regular: return nullptr;
    case FileKind::Folder: return _("a folder");
    case FileKind::Fifo: return _("a named pipe (FIFO)");
    case FileKind::Device: return _("a device");
    case FileKind::Socket: return _("a socket");
    case FileKind::Other: break;
  }
  return _("a special file");
}

}  // namespace

std::optional<std::string> RefuseRunFiles(const std::vector<RunFile>& files) {
  std::vector<FileIdentity> identities;
  for (const RunFile& file : files) identities.push_back(IdentifyFile(file.path));
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].path.empty()) continue;
    if (const char* kind = KindText(identities[i].kind))
      return FormatText(_("%s %s is %s, not a file: nothing was done; give a regular file."),
                        _(files[i].role), ShownPath(files[i].path).c_str(), kind);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].access != FileAccess::Write || files[i].path.empty()) continue;
    for (std::size_t j = 0; j < files.size(); ++j) {
      if (j == i || files[j].path.empty() || (files[j].access == FileAccess::Write && j < i)) continue;
      if (!SameFile(identities[i], identities[j])) continue;
      return FormatText(_("%s %s is the same file as %s %s: nothing was done; write %s to another "
                          "file."),
                        _(files[i].role), ShownPath(files[i].path).c_str(), _(files[j].role),
                        ShownPath(files[j].path).c_str(), _(files[i].role));
    }
  }
  return std::nullopt;
}

}  // namespace ombrix::cli
