#include "cli/commands/program_help.h"

#include <memory>

namespace ombrix::cli {

extern const unsigned char kManualText[];  // manual_text.cpp, made at build time (ends in 0)

namespace {

class ManualFormatter final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    if (app->get_parent() == nullptr) return reinterpret_cast<const char*>(kManualText);
    return CLI::Formatter::make_help(app, std::move(name), mode);
  }
};

}  // namespace

void SetProgramHelp(CLI::App& app) { app.formatter(std::make_shared<ManualFormatter>()); }

}  // namespace ombrix::cli
