// --help on Windows: the manual page, built into the program, in the language started.
#include "cli/commands/program_help.h"

#include <memory>

#include "cli/translation/help_layout.h"

namespace ombrix::cli {

// manual_text.cpp and chinese_manual_text.cpp, made at build time (each ends in 0).
extern const unsigned char kManualText[];
extern const unsigned char kChineseManualText[];

namespace {

class ManualFormatter final : public HelpLayout {
 public:
  explicit ManualFormatter(const unsigned char* manual) : m_manual(manual) {}
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    if (app->get_parent() == nullptr) return reinterpret_cast<const char*>(m_manual);
    return HelpLayout::make_help(app, std::move(name), mode);
  }

 private:
  const unsigned char* m_manual;
};

}  // namespace

void SetProgramHelp(CLI::App& app, TextSet language) {
  app.formatter(std::make_shared<ManualFormatter>(language == TextSet::Chinese ? kChineseManualText : kManualText));
}

}  // namespace ombrix::cli
