#pragma once
// The folder where ombrix-update keeps the traces of its last runs by itself, reached the way
// each system allows it safely (kept_trace_folder_linux.cpp, kept_trace_folder_win32.cpp):
// created private when missing, never a link or another user's folder, its files created new
// (never through a name that was there, a link included) and held so that another run's
// pruning leaves a trace alone while it is written.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix::cli {

// A plain file of the folder, as listed (links and folders are not listed).
struct KeptEntry {
  std::string name;
  std::uint64_t bytes = 0;
};

// One kept trace, open for writing until destroyed.
class KeptFile {
 public:
  struct Handle;  // the system's
  explicit KeptFile(std::unique_ptr<Handle> handle);
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // Hands `bytes` to the system in one write (more only when the system takes less); false
  // when not all of them were written.
  bool Write(std::string_view bytes);

 private:
  std::unique_ptr<Handle> m_handle;
};

class KeptFolder {
 public:
  struct Handle;  // the system's
  KeptFolder(std::filesystem::path path, std::unique_ptr<Handle> handle);
  ~KeptFolder();
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Creates `name` in the folder, new: nullptr when anything has that name already (a link
  // included) or it cannot be created, with the system's words in `why`.
  std::unique_ptr<KeptFile> Create(const std::string& name, std::string& why);
  // The plain files of the folder; none when it cannot be read.
  std::vector<KeptEntry> List();
  // Removes `name` unless a run still writes it (or it cannot be removed): whether it is gone.
  bool Remove(const std::string& name);

 private:
  std::filesystem::path m_path;
  std::unique_ptr<Handle> m_handle;
};

struct KeptFolderOpening {
  std::unique_ptr<KeptFolder> folder;  // null when it cannot be used
  std::filesystem::path path;          // where it is, or would be (empty when no base is known)
  std::string why;                     // why it cannot be used, in the user's language
};

// The user's cache folder for us: $XDG_CACHE_HOME/ombrix-update (an absolute XDG_CACHE_HOME),
// else $HOME/.cache/ombrix-update on Linux; %LOCALAPPDATA%\ombrix-update on Windows.
KeptFolderOpening OpenKeptFolder();

// Opens `path` as the folder, creating it and its missing parents private to the user (0700);
// refused when it is a link, another user's, or no folder.
KeptFolderOpening OpenKeptFolderAt(const std::filesystem::path& path);

// This process's number, for names no other run takes at the same time.
std::uint64_t ProcessNumber();

}  // namespace ombrix::cli
