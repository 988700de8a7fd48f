// A file known by what it is: the system's own comparison for files that exist, the folder's
// and the name's for a file to be created.
#include "cli/files/file_identity.h"

#include <system_error>

namespace ombrix::cli {
namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it gives up (Linux: 40).
constexpr int kMostLinks = 40;

FileKind KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular: return FileKind::Regular;
    case fs::file_type::directory: return FileKind::Folder;
    case fs::file_type::fifo: return FileKind::Fifo;
    case fs::file_type::block:
    case fs::file_type::character: return FileKind::Device;
    case fs::file_type::socket: return FileKind::Socket;
    case fs::file_type::not_found:
    case fs::file_type::none: return FileKind::Missing;
    default: return FileKind::Other;
  }
}

fs::path FolderOf(const fs::path& path) {
  const fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

bool SameName(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
  // Windows finds a name whatever the case of its letters.
  const std::wstring left = a.native(), right = b.native();
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    const auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    if (fold(left[i]) != fold(right[i])) return false;
  }
  return true;
#else
  return a == b;
#endif
}

}  // namespace

FileIdentity IdentifyFile(const fs::path& path) {
  std::error_code error;
  fs::path reached = path;
  for (int links = 0; links < kMostLinks; ++links) {
    const fs::file_status status = fs::status(reached, error);
    const FileKind kind = KindOf(status.type());
    if (kind != FileKind::Missing) return {kind, reached};
    // Missing behind the name: a link that points nowhere yet is followed to where writing
    // through it creates the file.
    if (!fs::is_symlink(fs::symlink_status(reached, error))) break;
    const fs::path target = fs::read_symlink(reached, error);
    if (error) break;
    reached = target.is_absolute() ? target : FolderOf(reached) / target;
  }
  return {FileKind::Missing, reached};
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  std::error_code error;
  const bool aThere = a.kind != FileKind::Missing, bThere = b.kind != FileKind::Missing;
  if (aThere != bThere) return false;
  if (aThere) return fs::equivalent(a.reached, b.reached, error) && !error;
  if (!SameName(a.reached.filename(), b.reached.filename())) return false;
  const fs::path left = FolderOf(a.reached), right = FolderOf(b.reached);
  if (fs::equivalent(left, right, error) && !error) return true;
  // Folders that are not there: the file cannot be created in either, but one spelling is
  // still one file.
  return left.lexically_normal() == right.lexically_normal();
}

}  // namespace ombrix::cli
