#include "cli/commands/open_failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/translation/translate.h"

namespace ombrix::cli {

std::string DescribeOpenFailure(const std::filesystem::path& path) {
  std::string reason = _("it cannot be read");
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) reason = std::strerror(errno);
  else close(fd);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) reason = _("it is a folder");
  return FormatText(_("cannot open %s: %s"), path.string().c_str(), reason.c_str());
}

}  // namespace ombrix::cli
