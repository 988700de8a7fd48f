#pragma once
// A list of names for a person to read ("sim-1, sim-2" in English, "sim-1、sim-2" in Chinese):
// every such list the tool writes is joined here, in the language started.
#include <string>
#include <vector>

namespace ombrix::cli {

std::string JoinedList(const std::vector<std::string>& items);

}  // namespace ombrix::cli
