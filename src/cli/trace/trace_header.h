#pragma once
// The first line of ombrix-update's trace: the program, this build, the system, the command
// line as given, and the image it names.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "trace/trace_event.h"

namespace ombrix::cli {

// `arguments` without the program's name. `image` empty when the command names none (list, a
// --manifest that chooses it later).
trace::TraceHeader MakeTraceHeader(const std::vector<std::string>& arguments, const std::filesystem::path& image);

// The image as a trace's first line describes it: read once more, bounded; nullopt when it
// cannot be read.
std::optional<trace::TraceImage> DescribeImage(const std::filesystem::path& path);

// What the system is: "Linux 6.1.0-18-amd64 x86_64", "Windows 10.0.19045". One per system
// (cli/linux/system_facts.cpp, cli/win32/system_facts.cpp).
std::string SystemName();

}  // namespace ombrix::cli
