#pragma once
// What a path names, known by the file itself and not by the name given: two paths name the
// same file when the system finds the same file behind them (device and inode after every
// link, on Windows its volume and file index), and a file not there yet is known by the folder
// it would be created in and its name there. So a symlink, a hard link, a ".." or a second
// spelling of a new name all come to the same identity.
#include <filesystem>

namespace ombrix::cli {

enum class FileKind { Missing, Regular, Folder, Fifo, Device, Socket, Other };

struct FileIdentity {
  FileKind kind = FileKind::Missing;
  // An existing file: a path that reaches it. Missing: the path the file would be created at,
  // every link on the way followed (a link that points nowhere yet creates its target).
  std::filesystem::path reached{};
};

// Never throws; a path that cannot be looked at is Missing.
FileIdentity IdentifyFile(const std::filesystem::path& path);

// Whether the two name one file, existing or to be created.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace ombrix::cli
