// The core's ports on a terminal: boxes printed, y/N asked, the image argument and the texts.
#include "cli/terminal/terminal_ports.h"

#include <cctype>
#include <utility>

#include "cli/translation/translate.h"
#include "device/command_texts.h"
#include "update/debugger_line.h"

namespace ombrix::cli {
namespace {

constexpr const char* kNoTerminal =
    N_("Not confirmed: there is no terminal to ask on. Run with --yes to update without asking.");

bool IsYes(std::string answer) {
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front()))) answer.erase(0, 1);
  return answer == "y" || answer == "yes";
}

}  // namespace

MessageAnswer TerminalMessages::ShowMessageBox(std::string_view text, const std::string* caption,
                                               MessageButtons buttons) {
  {
    std::lock_guard lock(m_mutex);
    m_texts.emplace_back(text);
  }
  const auto print = [this](std::string_view line) { m_options.toStderr ? m_console.Err(line) : m_console.Out(line); };
  const bool silent = m_options.quiet && m_options.assumeYes && buttons != MessageButtons::Ok;
  if (!silent && caption != nullptr && !caption->empty()) print(*caption);
  if (!silent) print(text);
  if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  const MessageAnswer answer = Confirm();
  std::lock_guard lock(m_mutex);
  m_confirmation = answer;
  return answer;
}

MessageAnswer TerminalMessages::Confirm() {
  if (m_options.assumeYes) return MessageAnswer::Ok;
  if (!Console::StdinIsTerminal()) {
    m_console.Err(_(kNoTerminal));
    return MessageAnswer::Cancel;
  }
  std::string answer;
  if (!m_console.Ask(m_options.prompt, answer, m_options.toStderr)) return MessageAnswer::Cancel;
  return IsYes(answer) ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

std::vector<std::string> TerminalMessages::Texts() const {
  std::lock_guard lock(m_mutex);
  return m_texts;
}

std::optional<MessageAnswer> TerminalMessages::Confirmation() const {
  std::lock_guard lock(m_mutex);
  return m_confirmation;
}

void TerminalNotices::OnCommandFailed(const CommandFailure& failure) {
  m_boxes.ShowMessageBox(CommandFailureText(failure.command), nullptr, MessageButtons::Ok);
}

std::optional<std::filesystem::path> ImageArgument::CurrentFolder(std::size_t bufferChars) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  if (error || folder.native().size() + 1 > bufferChars) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> ImageArgument::ChooseFile(const std::string&,
                                                               const std::optional<std::filesystem::path>&) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(m_image, error);
  return error ? m_image : absolute;
}

std::string TerminalTexts::LoadLocalizedString(int index) { return std::string(LocalizedText(m_set, index)); }

void TerminalTexts::OnConfirmationCancelled() {
  if (m_verbose) m_console.Err(kCancelDebugLine);
}

}  // namespace ombrix::cli
