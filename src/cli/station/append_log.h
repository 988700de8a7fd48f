#pragma once
// flash --log FILE: a file that only grows by whole lines. Opened for appending, so the system
// puts every write at the end even when another station appends to the same file; each line
// goes out in one write and is on the disk before the next begins. A process killed at any
// moment leaves the lines it wrote whole, and none half.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace ombrix::cli {

class AppendLog {
 public:
  // Opens (creates when missing) `path` for appending. IsOpen tells whether it could.
  explicit AppendLog(const std::filesystem::path& path);
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  bool IsOpen() const;
  // Writes `line` (which ends with a line feed) in one write and waits until it is on the disk.
  // False when the write did not take the whole line or the sync failed.
  bool Append(std::string_view line);

 private:
  std::intptr_t m_file;  // a descriptor, or a HANDLE on Windows; -1 when not open
};

}  // namespace ombrix::cli
