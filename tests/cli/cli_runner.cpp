/*
 * Gives each test a temporary folder, removed with its contents afterwards, and runs the update
 * program and the image maker as child processes. Images are made in that folder, and their paths
 * can then be passed to an update run.
 */
#include "cli_runner.h"

#include <unistd.h>

namespace ombrix::testing {

CliTest::CliTest() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/ombrix-cli.XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real name on success; on
  // failure m_folder stays empty.
  if (mkdtemp(pattern.data()) != nullptr) m_folder = pattern;
  EXPECT_FALSE(m_folder.empty()) << "no folder for the test";
}

CliTest::~CliTest() {
  std::error_code error;
  // The error_code form reports a failed removal without throwing, which matters in a destructor.
  std::filesystem::remove_all(m_folder, error);
}

ChildResult CliTest::Update(std::vector<std::string> args, std::map<std::string, std::string> env,
                            const std::string& input) {
  ChildOptions options;
  options.args.push_back(OMBRIX_UPDATE_BIN);
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = std::move(env);
  options.input = input;
  return RunChild(options);
}

std::filesystem::path CliTest::MakeImage(const std::string& name, std::vector<std::string> args) {
  const std::filesystem::path path = m_folder / name;
  ChildOptions options;
  options.args = {OMBRIX_MAKE_IMAGE_BIN, "-o", path.string()};
  options.args.insert(options.args.end(), args.begin(), args.end());
  const ChildResult made = RunChild(options);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return path;
}

::testing::AssertionResult Contains(const std::string& output, const std::string& text) {
  if (output.find(text) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" not in:\n" << output;
}

}  // namespace ombrix::testing
