#pragma once
// flash --log FILE: a file that only grows by whole lines. Opened for appending, so the system
// puts every write at the end even when another station appends to the same file; each line
// goes out in one write and is on the disk before the next begins. A process killed at any
// moment leaves the lines it wrote whole, and none half. A line the file does not take whole
// (the disk full, a file-size limit) is cut back off again, so the file still ends with its
// last whole line and the next record (of this station or another) does not join a half one.
// Stations appending to one file take turns through a lock on it, held for one line at a time
// and waited for at most kLogTurnWait.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace ombrix::cli {

inline constexpr std::chrono::milliseconds kLogTurnWait{5000};

class AppendLog {
 public:
  // Opens (creates when missing) `path` for appending. IsOpen tells whether it could; if not,
  // OpenFailure says why.
  explicit AppendLog(const std::filesystem::path& path);
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  bool IsOpen() const;
  // "cannot open the log PATH: <the system's reason>" (Permission denied, No such file or
  // directory, ...), for a log that is not open.
  std::string OpenFailure() const;
  // Writes `line` (which ends with a line feed) in one write and waits until it is on the disk.
  // False when the write did not take the whole line (what it took is cut off again) or the
  // sync failed.
  bool Append(std::string_view line);

 private:
  std::filesystem::path m_path;
  std::intptr_t m_file;  // a descriptor, or a HANDLE on Windows; -1 when not open
  std::string m_openError;  // the system's reason when not open
};

}  // namespace ombrix::cli
