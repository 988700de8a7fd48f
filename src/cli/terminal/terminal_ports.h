#pragma once
// What the core tells, on a terminal: the texts the dialog shows in its boxes printed as they
// are, the question before an update asked as y/N, the device notices, and the texts of the
// locale's set.
#include <string>
#include <string_view>

#include "cli/terminal/console.h"
#include "cli/translation/translate.h"
#include "ports/device_notices.h"
#include "ports/text_source.h"
#include "texts/localized_texts.h"

namespace ombrix::cli {

// Prints `text` exactly as the core gives it: to stdout, or to stderr when stdout carries JSON.
void PrintText(Console& console, bool toStderr, std::string_view text);

// How the question before an update is asked.
struct ConfirmOptions {
  bool assumeYes = false;  // --yes: yes without asking
  bool toStderr = false;   // stdout carries JSON: the question goes to stderr
  std::string prompt = _("Update the controller now? [y/N] ");
  bool quiet = false;      // a question that assumeYes answers is not printed
};

// Prints `question` (its caption, when there is one, on the line before) unless `quiet` with
// `assumeYes`; then true with `assumeYes`; otherwise asked as y/N when stdin is a terminal;
// otherwise false, with a note on stderr.
bool Confirm(Console& console, const ConfirmOptions& options, std::string_view question,
             const std::string* caption = nullptr);

// The device operations' notices on a terminal: a failed command's text printed (the same line
// the dialog's box holds; to stderr with `toStderr`), each try without an answer to `tries`
// (the progress line), or nowhere for a command that draws no progress. Both must outlive it.
class TerminalNotices final : public DeviceNotices {
 public:
  TerminalNotices(Console& console, bool toStderr, ExchangeNotices* tries = nullptr)
      : m_console(console), m_toStderr(toStderr), m_tries(tries) {}
  void OnNoAnswer(const ExchangeNotice& notice) override {
    if (m_tries != nullptr) m_tries->OnNoAnswer(notice);
  }
  void OnAnswered(const ExchangeNotice& notice) override {
    if (m_tries != nullptr) m_tries->OnAnswered(notice);
  }
  void OnCommandFailed(const CommandFailure& failure) override;

 private:
  Console& m_console;
  const bool m_toStderr;
  ExchangeNotices* m_tries;
};

// Texts of one set; the dialog's debugger line for a cancelled confirmation goes to stderr
// with --verbose and nowhere otherwise.
class TerminalTexts final : public TextSource {
 public:
  TerminalTexts(Console& console, TextSet set, bool verbose) : m_console(console), m_set(set), m_verbose(verbose) {}
  std::string LoadLocalizedString(int index) override;
  void OnConfirmationCancelled() override;

 private:
  Console& m_console;
  TextSet m_set;
  bool m_verbose;
};

}  // namespace ombrix::cli
