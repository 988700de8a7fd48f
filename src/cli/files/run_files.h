#pragma once
// The one rule for the files a run touches, checked before anything is sent to a controller
// and before any file is opened for writing: every file is a plain file (or, to be written, not
// there yet), so nothing blocks on a named pipe or a device, and no file written is one that
// is read or another one written, however the paths name them (file_identity.h). Every command
// of both programs gives its whole list here first.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ombrix::cli {

enum class FileAccess { Read, Write };

struct RunFile {
  std::filesystem::path path;
  FileAccess access = FileAccess::Read;
  // How the refusal names it ("the image", "the log (--log)"): an N_() text, translated when
  // the sentence is made.
  const char* role = "";
};

// nullopt when the run may use these files; otherwise the one sentence that refuses them,
// naming the file at fault (both of them, when two are one) and what to do instead. Files with
// an empty path are passed over.
std::optional<std::string> RefuseRunFiles(const std::vector<RunFile>& files);

}  // namespace ombrix::cli
