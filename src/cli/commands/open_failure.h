#pragma once
// Why an image file could not be opened, as info, check and flash tell it.
#include <filesystem>
#include <string>

namespace ombrix::cli {

// "cannot open PATH: <reason>", the reason found by opening it once more.
std::string DescribeOpenFailure(const std::filesystem::path& path);

}  // namespace ombrix::cli
