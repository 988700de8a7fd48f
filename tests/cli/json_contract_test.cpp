// --json is a contract with scripts: standard output is one JSON document and nothing else, or
// nothing when the command failed before it had one, whatever the command and its options;
// every line for a person goes to standard error.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "cli_runner.h"

namespace ombrix::testing {
namespace {

using nlohmann::json;

TEST_F(CliTest, UnderJsonStdoutIsOneDocumentOrNothing) {
  const std::string image = MakeImage("fw-2.31.dat").string();
  const std::string manifest = (m_folder / "manifest.json").string();
  MakeImage("fw-2.31.dat", {"--manifest", manifest});
  const std::string missing = (m_folder / "missing.dat").string();
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    bool document;         // false: stdout stays empty
    const char* toStderr;  // a line for a person that must be on stderr
  } cases[] = {
      {"list", {"list", "--json"}, 0, true, ""},
      {"list with a manifest", {"list", "--json", "--manifest", manifest}, 0, true, ""},
      {"list, none attached", {"--sim-scenario", "absent", "list", "--json"}, 3, true, ""},
      {"info", {"info", "--json", image}, 0, true, ""},
      {"info of a missing file", {"info", "--json", missing}, 2, false, "cannot open"},
      {"check", {"check", "--json", image}, 0, true, ""},
      {"check --device", {"--sim-count", "2", "check", "--json", "--device", "sim-2", image}, 0, true, ""},
      {"check --all", {"--sim-count", "2", "check", "--json", "--all", image}, 0, true, ""},
      {"check --manifest", {"check", "--json", "--manifest", manifest}, 0, true, "From the manifest"},
      {"flash", {"flash", "--json", "--yes", image}, 0, true, "progress 100%"},
      {"flash -v", {"-v", "flash", "--json", "--yes", image}, 0, true, "progress 100%"},
      {"flash --quiet", {"flash", "--json", "--yes", "--quiet", image}, 0, true, ""},
      {"flash --wait", {"--sim-scenario", "late", "flash", "--json", "--yes", "--wait", "5", image}, 0, true,
       "Waiting up to 5 s"},
      {"flash --all --wait", {"--sim-scenario", "late", "flash", "--json", "--yes", "--all", "--wait", "5", image}, 0,
       true, "Waiting up to 5 s"},
      {"flash --manifest --wait",
       {"--sim-scenario", "late", "flash", "--json", "--yes", "--manifest", manifest, "--wait", "5"}, 0, true,
       "Waiting up to 5 s"},
      {"flash, not confirmed", {"flash", "--json", image}, 4, false, "Run with --yes"},
      {"flash --all, not confirmed", {"--sim-count", "2", "flash", "--json", "--all", image}, 4, false,
       "Run with --yes"},
      {"flash, file missing", {"flash", "--json", "--yes", missing}, 2, false, "cannot open"},
      {"flash, no controller", {"--sim-scenario", "absent", "flash", "--json", "--yes", "--wait", "1", image}, 3,
       false, "Waiting up to 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--simulate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult run = Update(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    if (c.document) {
      // accept() takes the whole text: anything beside the one document fails it.
      EXPECT_TRUE(json::accept(run.out)) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(Contains(run.err, c.toStderr));
  }
}

}  // namespace
}  // namespace ombrix::testing
