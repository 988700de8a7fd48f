#pragma once
// The ports of the core on a terminal: message boxes printed (OK/Cancel asked as y/N), the
// file chooser answered by the IMAGE argument, the texts of the locale's set, and the dialog's
// controls, which a terminal does not have.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal/console.h"
#include "cli/translation/translate.h"
#include "ports/device_notices.h"
#include "ports/dialog_controls.h"
#include "ports/file_chooser.h"
#include "ports/message_sink.h"
#include "ports/text_source.h"
#include "texts/localized_texts.h"

namespace ombrix::cli {

// How a terminal answers and shows the boxes.
struct MessageOptions {
  bool assumeYes = false;  // --yes: an OK/Cancel box is answered OK without asking
  bool toStderr = false;   // stdout carries JSON: every box and the question go to stderr
  std::string prompt = _("Update the controller now? [y/N] ");
  bool quiet = false;      // an OK/Cancel box that assumeYes answers is not printed
};

// Prints every box's text exactly as the core gives it, its caption (when it has one) on the
// line before, to stdout (or to stderr with `toStderr`, when stdout carries JSON). An OK/Cancel
// box is answered OK with `assumeYes`; otherwise asked as y/N when stdin is a terminal;
// otherwise answered Cancel, with a note on stderr. With `quiet` an OK/Cancel box that
// `assumeYes` answers is not printed (nobody is asked anything). Thread-safe.
class TerminalMessages final : public MessageSink {
 public:
  TerminalMessages(Console& console, MessageOptions options) : m_console(console), m_options(std::move(options)) {}

  MessageAnswer ShowMessageBox(std::string_view text, const std::string* caption, MessageButtons buttons) override;

  // The texts shown so far, in order.
  std::vector<std::string> Texts() const;
  // The answer to the last OK/Cancel box; nullopt when none was shown.
  std::optional<MessageAnswer> Confirmation() const;

 private:
  MessageAnswer Confirm();
  Console& m_console;
  const MessageOptions m_options;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_texts;
  std::optional<MessageAnswer> m_confirmation;
};

// Shows nothing (answers OK), for a command that tells how things ended in its own way.
class SilentMessages final : public MessageSink {
 public:
  MessageAnswer ShowMessageBox(std::string_view, const std::string*, MessageButtons) override {
    return MessageAnswer::Ok;
  }
};

// The device operations' notices on a terminal: a failed command's text through `boxes` (the
// same line the dialog's box holds), each try without an answer to `tries` (the progress line),
// or nowhere for a command that draws no progress. Both must outlive it.
class TerminalNotices final : public DeviceNotices {
 public:
  TerminalNotices(MessageSink& boxes, ExchangeNotices& tries) : m_boxes(boxes), m_tries(&tries) {}
  explicit TerminalNotices(MessageSink& boxes) : m_boxes(boxes) {}
  void OnNoAnswer(const ExchangeNotice& notice) override {
    if (m_tries != nullptr) m_tries->OnNoAnswer(notice);
  }
  void OnCommandFailed(const CommandFailure& failure) override;

 private:
  MessageSink& m_boxes;
  ExchangeNotices* m_tries = nullptr;
};

// The chooser "shows" the command line's IMAGE: always chosen, as an absolute path.
class ImageArgument final : public FileChooser {
 public:
  explicit ImageArgument(std::filesystem::path image) : m_image(std::move(image)) {}
  std::optional<std::filesystem::path> CurrentFolder(std::size_t bufferChars) override;
  std::optional<std::filesystem::path> ChooseFile(const std::string& fileTypeLabel,
                                                  const std::optional<std::filesystem::path>& initialFolder) override;

 private:
  std::filesystem::path m_image;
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

// No button and no label on a terminal.
class NoControls final : public DialogControls {
 public:
  void EnableUpdateButton(bool) override {}
  void HideDoneLabel() override {}
};

}  // namespace ombrix::cli
