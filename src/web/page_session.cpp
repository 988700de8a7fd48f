// The page's front end: the update button as the dialog's runs it (the image read once and the
// controller checked against it, the boxes, the question, then the update through the core's
// runner and its result box), over the page's ports, on WebHID or on the simulated controller
// (?simulate). The page has one thread: the update runs inside the button's export. The page
// (web/core.js) calls the exports below one at a time, those that wait with
// ccall(..., {async: true}); an export that would wait while another one waits refuses.
#include <emscripten.h>

#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/web/browser_clock.h"
#include "platform/web/browser_image_file.h"
#include "device/exchange.h"
#include "device/device_ids.h"
#include "device/device_search.h"
#include "platform/web/webhid_backend.h"
#include "shared/report_json.h"
#include "shared/version_text.h"
#include "update/firmware_selection.h"
#include "update/image_description.h"
#include "update/failure_words.h"
#include "update/outcome_meanings.h"
#include "update/outcome_texts.h"
#include "web/image_json.h"
#include "web/page_language.h"
#include "web/page_ports.h"
#include "web/page_simulator.h"
#include "web/page_trace.h"

namespace ombrix::web {
namespace {

struct Session {
  Session(TextSet set, bool simulate)
      : set(set),
        progress(clock),
        texts(set),
        simulator(simulate ? std::make_unique<PageSimulator>(clock) : nullptr),
        parts(UpdatePorts{.hid = simulator ? simulator->Hid() : static_cast<HidBackend&>(webHid),
                          .imageFile = imageFile, .messages = messages, .progress = progress,
                          .controls = controls, .texts = texts, .clock = clock, .notices = notices}) {}

  TextSet set;
  BrowserClock clock;
  BrowserImageFile imageFile;
  PageMessages messages;
  PageProgress progress;
  PageNotices notices;
  PageControls controls;
  PageTexts texts;
  WebHidBackend webHid;
  std::unique_ptr<PageSimulator> simulator;
  // Detection between runs; each run of the update button has its own, traced (TracedRun).
  UpdateComponents parts;
  std::string resultText;  // the worker's final text of the last update
  std::string resultMeaning;  // what it means, for a Chinese page (empty in English)
  std::string resultWords;  // what happened, the controller's state, the next step (empty after a success)
  std::string trace;  // the trace of the last run of the update button (empty before the first)
  std::optional<ImageDescription> chosen;  // the image last described (ombrix_describe_image)
};

std::unique_ptr<Session> g_session;
bool g_waiting = false;  // an export is suspended in a wait; no other may wait meanwhile
std::string g_returned;  // the text an export returns, valid until the next such export

// Marks the session busy for one export that may wait.
class Busy {
 public:
  Busy() : m_entered(!g_waiting && g_session) {
    if (m_entered) g_waiting = true;
  }
  ~Busy() {
    if (m_entered) g_waiting = false;
  }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;
  explicit operator bool() const { return m_entered; }

 private:
  bool m_entered;
};

const char* Returned(std::string text) {
  g_returned = std::move(text);
  return g_returned.c_str();
}

// One run of the update button with the image the page keeps as `name`, on `parts` (the run's
// traced components): the check, its box when it stops, the question; on OK the button
// disabled, the update and its result box, then the detection that sets the button again.
// The update's report when it ran.
std::optional<UpdateOutcome> PressUpdate(Session& session, UpdateComponents& parts, const std::string& name,
                                         PreflightOutcome& preflight) {
  const UpdatePorts& ports = parts.ports;
  if (name.empty()) {
    preflight = PreflightOutcome{.kind = PreflightOutcomeKind::NothingChosen};
    return std::nullopt;
  }
  PreflightResult checked = parts.preflight.Examine(name, parts.state.m_deviceChoice);
  preflight = checked.outcome;
  if (!checked.Passed()) {
    ShowPreflightBox(preflight, ports.messages, ports.texts);
    return std::nullopt;
  }
  if (!AskConfirmation(preflight, ports.messages, ports.texts)) {
    preflight.kind = PreflightOutcomeKind::Cancelled;
    return std::nullopt;  // the controller is closed on the way out
  }
  parts.session.MarkRunning();
  ports.controls.EnableUpdateButton(false);
  preflight.kind = PreflightOutcomeKind::Started;
  session.progress.Begin();
  const UpdateOutcome outcome = parts.UpdateWorker(std::move(*checked.job));
  parts.session.OnUpdateEnded();
  return outcome;
}

// {"preflight":"<word>"} and the update's report (ReportJson), or "outcome":null when no
// worker ran.
std::string EndJson(const PreflightOutcome& preflight, const std::optional<UpdateOutcome>& outcome) {
  nlohmann::json end = outcome ? ReportJson(*outcome) : nlohmann::json{{"outcome", nullptr}};
  end["preflight"] = OutcomeWord(preflight.kind);
  return end.dump();
}

}  // namespace
}  // namespace ombrix::web

using namespace ombrix;
using namespace ombrix::web;

extern "C" {

// 1 when `tag` (navigator.language) selects the Chinese texts, else 0.
EMSCRIPTEN_KEEPALIVE int ombrix_is_chinese_language(const char* tag) {
  return TextSetForLanguageTag(tag) == TextSet::Chinese ? 1 : 0;
}

// Starts the page's session (once; later calls are ignored): texts of the Chinese set when
// `chinese`, the simulated controller instead of WebHID when `simulate`.
EMSCRIPTEN_KEEPALIVE void ombrix_open_session(int chinese, int simulate) {
  if (!g_session) g_session = std::make_unique<Session>(chinese ? TextSet::Chinese : TextSet::English, simulate != 0);
}

// Localized text `index` (0..18) of the session's set; empty outside it or without a session.
EMSCRIPTEN_KEEPALIVE const char* ombrix_text(int index) {
  return Returned(g_session ? g_session->texts.LoadLocalizedString(index) : std::string());
}

// The chosen image's header as JSON (see image_json.h); empty when busy. Waits.
EMSCRIPTEN_KEEPALIVE const char* ombrix_describe_image(const char* name) {
  const Busy busy;
  if (!busy) return Returned({});
  g_session->chosen = DescribeImage(g_session->imageFile, name);
  return Returned(ImageJson(*g_session->chosen));
}

// What an update of the connected controller would refuse the image last described for, by
// the pre-flight's own rules, without reading the file again: {"problem":"none"}, the image's
// own problem ({"problem":"incomplete"}; "not-opened" before any image was described), or
// {"problem":"other-product","imageProductId":"c3bf","controllerProductId":"c3be"}. The
// controller is asked its product id only for an image with no problem of its own; with none
// attached, or one that does not answer, the update's own check decides. Empty when busy. Waits.
EMSCRIPTEN_KEEPALIVE const char* ombrix_chosen_fit() {
  const Busy busy;
  if (!busy) return Returned({});
  const std::optional<ImageDescription>& chosen = g_session->chosen;
  const ImageProblem own = chosen ? chosen->Problem() : ImageProblem::NotOpened;
  nlohmann::json fit{{"problem", ImageProblemWord(own)}};
  if (own != ImageProblem::None) return Returned(fit.dump());
  const std::optional<FoundDevice> found = FindDevice(g_session->parts.ports.hid, kBootVendorId, g_bootProductIds[0]).found;
  if (!found) return Returned(fit.dump());
  const ProductIdReply reply = GetDevicePid(found->device);
  if (reply.exchange.Answered() && !ImageIsFor(chosen->header, reply.productId)) {
    fit = {{"problem", ImageProblemWord(ImageProblem::OtherProduct)},
           {"imageProductId", FormatId(chosen->header.productId)},
           {"controllerProductId", FormatId(reply.productId)}};
  }
  return Returned(fit.dump());
}

// Is a supported controller attached? The answer goes to ombrixPage.enableUpdate (while an
// update runs: disabled, and no device is touched). Returns how many boot loader interfaces
// the detection found and could not open (the browser refused them) when it found no
// supported one; 0 when busy. Waits.
EMSCRIPTEN_KEEPALIVE int ombrix_detect() {
  const Busy busy;
  if (!busy) return 0;
  return static_cast<int>(g_session->parts.session.DetectDevice().unopened.size());
}

// The update button: the pre-flight check with image `name`, then, when it started the
// worker, the whole update, as the dialog runs them (every box through ombrixPage), traced
// with `userAgent` as the system (ombrix_trace gives the trace). Returns how they ended as
// JSON: {"preflight":"started","outcome":"success", ...the rest of the update's report, with
// the keys of ombrix-update's --json (shared/report_json.h)}, with the outcome words of
// update_outcome.h (outcome null, and no report, when no worker ran); empty when busy. Waits.
EMSCRIPTEN_KEEPALIVE const char* ombrix_update(const char* name, const char* userAgent) {
  const Busy busy;
  if (!busy) return Returned({});
  Session& session = *g_session;
  session.resultText.clear();
  session.resultMeaning.clear();
  session.resultWords.clear();
  session.trace.clear();  // a new run replaces the trace of the one before
  // Components of this run's own over the recorded ports; the page's own ones (detection
  // between runs) stay unrecorded.
  const auto run = std::make_unique<TracedRun>(
      session.parts.ports, PageTraceHeader(session.imageFile, name, userAgent, session.simulator != nullptr));
  // The check reads the image once, as every front end does, and the whole run is served from
  // those bytes.
  PreflightOutcome preflight;
  const std::optional<UpdateOutcome> outcome = PressUpdate(session, run->Parts(), name ? name : "", preflight);
  session.trace = run->Finish(preflight, outcome);
  if (!outcome) return Returned(EndJson(preflight, std::nullopt));
  session.resultText = UpdateOutcomeText(*outcome);
  session.resultMeaning = session.set == TextSet::Chinese ? OutcomeMeaning(*outcome, TextSet::Chinese) : std::string();
  session.resultWords = UpdateFailureWords(*outcome, session.set).Text();
  return Returned(EndJson(preflight, outcome));
}

// The trace of the last run of the update button (docs/trace.md), JSON Lines: its bytes stay
// valid until the next run; the length goes to *size (0 before the first run).
EMSCRIPTEN_KEEPALIVE const char* ombrix_trace(int* size) {
  static const std::string none;
  const std::string& trace = g_session ? g_session->trace : none;
  *size = static_cast<int>(trace.size());
  return trace.data();
}

// What the connected controller says of itself, by the core's own queries (the same search
// as the update's): {"found":true,"answered":true,"productId":50110,"version":230} (version
// value: version low, beta high), "answered":false when it did not tell its product id,
// {"found":false} when there is none; empty when busy. Failed queries are not notes: the
// page says what it could not learn. Waits.
EMSCRIPTEN_KEEPALIVE const char* ombrix_controller_identity() {
  const Busy busy;
  if (!busy) return Returned({});
  const std::optional<FoundDevice> found = FindDevice(g_session->parts.ports.hid, kBootVendorId, g_bootProductIds[0]).found;
  if (!found) return Returned(nlohmann::json{{"found", false}}.dump());
  const ProductIdReply reply = GetDevicePid(found->device);
  if (!reply.exchange.Answered()) return Returned(nlohmann::json{{"found", true}, {"answered", false}}.dump());
  return Returned(nlohmann::json{{"found", true},
                                 {"answered", true},
                                 {"productId", reply.productId},
                                 {"version", GetDeviceVersion(found->device).version}}
                      .dump());
}

// The worker's final text of the last update (empty when none ran).
EMSCRIPTEN_KEEPALIVE const char* ombrix_result_text() {
  return Returned(g_session ? g_session->resultText : std::string());
}

// What that text means, in Chinese on a Chinese page: "升级成功"; empty in English.
EMSCRIPTEN_KEEPALIVE const char* ombrix_result_meaning() {
  return Returned(g_session ? g_session->resultMeaning : std::string());
}

// What the last update's failure means, in the page's language: what happened, the controller's
// state and the next step, one line each ("What happened: ...\nController: ...\nNext: ...\n");
// empty after a success or before any update.
EMSCRIPTEN_KEEPALIVE const char* ombrix_result_words() {
  return Returned(g_session ? g_session->resultWords : std::string());
}

// How to put a controller in boot mode and how one shows on the system, in the page's language.
EMSCRIPTEN_KEEPALIVE const char* ombrix_boot_mode_advice() {
  return Returned(g_session ? BootModeAdvice(g_session->set) : std::string());
}

// The sample image file for the simulated controller: its bytes stay valid until the next
// call; the size goes to *size.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* ombrix_sample_image(int* size) {
  static std::vector<std::uint8_t> file;
  file = SampleImageFile();
  *size = static_cast<int>(file.size());
  return file.data();
}

}  // extern "C"
