// Why an image file could not be opened, in the system's words.
#include "cli/commands/open_failure.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli/terminal/utf8_path.h"

#include "cli/translation/translate.h"

namespace ombrix::cli {

std::string DescribeOpenFailure(const std::filesystem::path& path) {
  std::string reason = _("it cannot be read");
  errno = 0;
  // The stream opens with the C library's fopen (_wfopen on Windows), which says why in errno.
  if (!std::ifstream(path, std::ios::binary) && errno != 0) reason = std::strerror(errno);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) reason = _("it is a folder");
  return FormatText(_("cannot open %s: %s"), ShownPath(path).c_str(), reason.c_str());
}

}  // namespace ombrix::cli
