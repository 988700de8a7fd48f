#pragma once
// Choosing the image file, and the folder the chooser starts in.
#include <filesystem>
#include <optional>
#include <string>

namespace ombrix {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The process's current folder; nullopt when it does not fit a buffer of `bufferChars`
  // characters, terminator included.
  virtual std::optional<std::filesystem::path> CurrentFolder(std::size_t bufferChars) = 0;
  // Shows the file-open dialog, offering the image files under `fileTypeLabel` (UTF-8; which
  // files those are, and how the system's chooser is told, is the chooser's business).
  // Returns the full path of the chosen file, or nullopt when the user did not press OK.
  virtual std::optional<std::filesystem::path> ChooseFile(
      const std::string& fileTypeLabel, const std::optional<std::filesystem::path>& initialFolder) = 0;
};

}  // namespace ombrix
