#pragma once
// Runs a program of ours as a Windows console user's shell would: a command line of UTF-8
// arguments, stdin from a pipe (closed after `input`), stdout and stderr captured apart. Every
// wait is bounded; a program still running at the bound is ended.
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace ombrix::testing {

struct WinChildResult {
  int exitCode = -1;  // -1 when it had to be ended at the bound
  std::string out;    // CR LF as the C library writes text mode, made LF
  std::string err;
};

// `args[0]` is the program's path. `environment` is set on top of ours.
WinChildResult RunWinChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {},
                           const std::string& input = "", std::chrono::milliseconds bound = std::chrono::seconds(60));

}  // namespace ombrix::testing
