#pragma once
// ombrix-update and ombrix-make-image as the tests run them, in a folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace ombrix::testing {

class CliTest : public ::testing::Test {
 protected:
  CliTest();
  ~CliTest() override;

  // ombrix-update with `args`; the locale is English unless `env` says otherwise.
  ChildResult Update(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                     const std::string& input = "");
  // ombrix-make-image -o <folder>/<name> with `args`; the image's path.
  std::filesystem::path MakeImage(const std::string& name, std::vector<std::string> args = {});

  std::filesystem::path m_folder;
};

// The position of `text` in `output`, or npos; with a readable failure when it is missing.
::testing::AssertionResult Contains(const std::string& output, const std::string& text);

}  // namespace ombrix::testing
