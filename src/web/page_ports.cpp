// The core's ports on the page: message boxes, progress and notices handed to the page's JavaScript.
#include "web/page_ports.h"

#include <emscripten.h>

#include "device/command_texts.h"
#include "update/debugger_line.h"
#include "update/block_walk.h"
#include "update/update_outcome.h"

namespace ombrix::web {
namespace {

// Both strings are decoded before the await, so the JavaScript side does not touch the C++ memory
// again once the call is suspended. A null caption stays null for the page to replace.
EM_ASYNC_JS(int, ombrix_page_message_box, (const char* text, const char* caption, int okCancel), {
  const answer = await Module.ombrixPage.messageBox(UTF8ToString(text), caption ? UTF8ToString(caption) : null,
                                                    okCancel !== 0);
  return answer ? 1 : 0;
});
// kibPerSecond and secondsLeft are negative while not known.
EM_JS(void, ombrix_page_progress, (int position, int blocksDone, int blocks, double kibPerSecond, double secondsLeft), {
  Module.ombrixPage.progress({position, blocksDone, blocks, kibPerSecond: kibPerSecond >= 0 ? kibPerSecond : null,
                              secondsLeft: secondsLeft >= 0 ? secondsLeft : null});
});
EM_JS(void, ombrix_page_step, (const char* phase, int block, int blocks, int probe, int probes), {
  Module.ombrixPage.step({phase: UTF8ToString(phase), block, blocks, probe, probes});
});
EM_JS(void, ombrix_page_no_answer, (int attempt, int tries), { Module.ombrixPage.noAnswer(attempt, tries); });
// kind is the page's word for the command (FailedCommandWord), text the core's.
EM_JS(void, ombrix_page_command_failed,
      (const char* kind, const char* text, unsigned address, int attempt, int attempts), {
  Module.ombrixPage.commandFailed({kind: UTF8ToString(kind), text: UTF8ToString(text), address: address >>> 0,
                                   attempt, attempts});
});
EM_JS(void, ombrix_page_enable_update, (int enabled), { Module.ombrixPage.enableUpdate(enabled !== 0); });
EM_JS(void, ombrix_page_debug, (const char* line), { console.debug(UTF8ToString(line)); });

// The words the page's labels know the failed commands by (web/page_texts.js, commandFailed).
const char* FailedCommandWord(FailedCommand command) {
  // Each word is a key the page looks up, so changing one here means changing the page's table
  // too.
  switch (command) {
    case FailedCommand::ProductIdQuery:
      return "product-id";
    case FailedCommand::BlockCrc:
      return "block-crc";
    case FailedCommand::Erase:
      return "erase";
    case FailedCommand::WritePiece:
      return "write-piece";
    case FailedCommand::End:
      return "end";
  }
  // Reached only by a value outside the cases above; it keeps the result a valid C string.
  return "product-id";
}

}  // namespace

MessageAnswer PageMessages::ShowMessageBox(std::string_view text, const std::string* caption,
                                           MessageButtons buttons) {
  // A string_view need not end in a zero byte, and UTF8ToString reads up to one, so the text is
  // copied into a string that lives until the box is answered.
  const std::string shown(text);
  const int ok = ombrix_page_message_box(shown.c_str(), caption != nullptr ? caption->c_str() : nullptr,
                                         buttons == MessageButtons::OkCancel ? 1 : 0);
  return ok != 0 ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void PageProgress::Begin() { m_meter.Begin(m_clock.Now()); }

void PageProgress::SetProgress(int position, const ProgressDetail& detail) {
  m_meter.Progressed(m_clock.Now(), detail);
  const std::optional<double> speed = m_meter.BytesPerSecond();
  // Blocks as the worker walks them: the bytes done end a block (or the image). The page's
  // view has never shown a time left, and keeps to percent, blocks and speed.
  ombrix_page_progress(position, static_cast<int>(BlockCount(detail.bytesDone)),
                       static_cast<int>(BlockCount(detail.imageSize)), speed ? KibPerSecond(*speed) : -1.0, -1.0);
}

// Leaves the meter alone: speed and time left move only with SetProgress.
void PageProgress::OnProgress(const ProgressEvent& event) {
  ombrix_page_step(PhaseWord(event.phase), static_cast<int>(event.block),
                   static_cast<int>(BlockCount(event.imageSize)), event.probe, event.probes);
}

void PageNotices::OnNoAnswer(const ExchangeNotice& notice) { ombrix_page_no_answer(notice.attempt, notice.tries); }

// The address reaches JavaScript as a signed 32-bit number, which the receiving half undoes with
// >>> 0: 0x80000000 arrives as -2147483648 and is shown to the page as 2147483648.
void PageNotices::OnCommandFailed(const CommandFailure& failure) {
  ombrix_page_command_failed(FailedCommandWord(failure.command), CommandFailureText(failure.command),
                             failure.address, failure.attempt, failure.attempts);
}

void PageControls::EnableUpdateButton(bool enabled) { ombrix_page_enable_update(enabled ? 1 : 0); }

std::string PageTexts::LoadLocalizedString(int index) { return std::string(LocalizedText(m_set, index)); }

void PageTexts::OnConfirmationCancelled() { ombrix_page_debug(kCancelDebugLine); }

}  // namespace ombrix::web
