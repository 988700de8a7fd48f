// The system a trace was recorded on: the kernel, as uname tells it.
#include <sys/utsname.h>

#include "cli/trace/trace_header.h"

namespace ombrix::cli {

std::string SystemName() {
  utsname name{};
  if (uname(&name) != 0) return "Linux";
  return std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
}

}  // namespace ombrix::cli
