#pragma once
// The ports of the core on the page. Each hands over to a JavaScript half that the page gives
// the module as ombrixPage (web/main.js): message boxes are the page's modal dialog, the
// progress bar is the page's, the update button's state goes to the page, which enables its
// button by it. The page has one thread: a box suspends the C++ call (Asyncify) until the
// user has answered it.
#include <string>

#include "ports/clock.h"
#include "ports/device_notices.h"
#include "ports/dialog_controls.h"
#include "ports/message_sink.h"
#include "ports/progress_sink.h"
#include "ports/text_source.h"
#include "texts/localized_texts.h"
#include "update/progress_meter.h"

namespace ombrix::web {

// The page's modal box: text and caption (null: the application's title), OK or OK/Cancel.
// Escape answers Cancel in an OK/Cancel box and OK in an OK box.
class PageMessages final : public MessageSink {
 public:
  MessageAnswer ShowMessageBox(std::string_view text, const std::string* caption, MessageButtons buttons) override;
};

// Each position goes to the page's progress view with its figures: blocks done of the image's,
// and the speed and time left as every front end measures them (update/progress_meter.h, on
// `clock`); each step with its phase word (update_outcome.h) and figures. Both return at once.
class PageProgress final : public ProgressSink {
 public:
  explicit PageProgress(Clock& clock) : m_clock(clock) {}
  // The worker is about to run: its speed is measured from now. The page shows no time left.
  void Begin();
  void SetProgress(int position, const ProgressDetail& detail) override;
  void OnProgress(const ProgressEvent& event) override;

 private:
  Clock& m_clock;
  ProgressMeter m_meter;
};

// A try of an exchange that brought no answer goes to the page, which says that the
// controller is being asked again. A failed command (with its text, the same the dialog's box
// shows) becomes a note in the page's progress area; both return at once, so the update goes
// on as the dialog's does once its box is closed. Only the result is a box on the page.
class PageNotices final : public DeviceNotices {
 public:
  void OnNoAnswer(const ExchangeNotice& notice) override;
  void OnCommandFailed(const CommandFailure& failure) override;
};

// The update button's state goes to the page; the page has no done label to hide.
class PageControls final : public DialogControls {
 public:
  void EnableUpdateButton(bool enabled) override;
  void HideDoneLabel() override {}
};

// The texts of the page's set; the dialog's debugger line for a cancelled confirmation goes to
// the browser's console (debug level).
class PageTexts final : public TextSource {
 public:
  explicit PageTexts(TextSet set) : m_set(set) {}
  std::string LoadLocalizedString(int index) override;
  void OnConfirmationCancelled() override;

 private:
  TextSet m_set;
};

}  // namespace ombrix::web
