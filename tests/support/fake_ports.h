#pragma once
// Recording stand-ins for the interface-side ports. Each records what the core asked of it, so
// a test can check the texts, captions, positions and button states exactly.
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/command_texts.h"
#include "ports/file_chooser.h"
#include "ports/worker_starter.h"
#include "update/update_components.h"
#include "texts/localized_texts.h"

namespace ombrix::testing {

struct ShownMessage {
  std::string text;
  std::optional<std::string> caption;  // nullopt: the application's title
  MessageButtons buttons;
};

// Message boxes: recorded; answered from a script (Ok once the script is used up).
// Thread-safe: the worker and the interface thread both show boxes.
class RecordingMessages final : public MessageSink {
 public:
  MessageAnswer ShowMessageBox(std::string_view text, const std::string* caption, MessageButtons buttons) override {
    std::lock_guard lock(m_mutex);
    m_shown.push_back({std::string(text), caption ? std::optional<std::string>(*caption) : std::nullopt, buttons});
    if (onShow) onShow(m_shown.back());
    if (m_answers.empty()) return MessageAnswer::Ok;
    MessageAnswer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  void AnswerNext(MessageAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
  }
  std::vector<ShownMessage> Shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const auto& m : m_shown) texts.push_back(m.text);
    return texts;
  }
  // Called (under the lock) for every box shown; e.g. to unplug a device mid-update.
  std::function<void(const ShownMessage&)> onShow;

 private:
  mutable std::mutex m_mutex;
  std::vector<ShownMessage> m_shown;
  std::deque<MessageAnswer> m_answers;
};

class RecordingProgress final : public ProgressSink, public ExchangeNotices {
 public:
  void SetProgress(int position, const ProgressDetail& detail) override {
    std::lock_guard lock(m_mutex);
    m_positions.push_back(position);
    m_details.push_back(detail);
    if (onProgress) onProgress(position);
  }
  void OnProgress(const ProgressEvent& event) override {
    std::lock_guard lock(m_mutex);
    m_events.push_back(event);
  }
  void OnNoAnswer(const ExchangeNotice& notice) override {
    std::lock_guard lock(m_mutex);
    m_notices.push_back(notice);
  }
  std::vector<ProgressEvent> Events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  std::vector<ExchangeNotice> Notices() const {
    std::lock_guard lock(m_mutex);
    return m_notices;
  }
  std::vector<int> Positions() const {
    std::lock_guard lock(m_mutex);
    return m_positions;
  }
  std::vector<ProgressDetail> Details() const {
    std::lock_guard lock(m_mutex);
    return m_details;
  }
  std::function<void(int)> onProgress;

 private:
  mutable std::mutex m_mutex;
  std::vector<int> m_positions;
  std::vector<ProgressDetail> m_details;
  std::vector<ProgressEvent> m_events;
  std::vector<ExchangeNotice> m_notices;
};

// The device operations' notices: each failed command recorded and shown as the dialog shows
// it (its text in a box through `boxes`, so a test reads every box in order), each try without
// an answer passed to `tries`. Thread-safe.
class RecordingNotices final : public DeviceNotices {
 public:
  RecordingNotices(MessageSink& boxes, ExchangeNotices& tries) : m_boxes(boxes), m_tries(tries) {}
  void OnNoAnswer(const ExchangeNotice& notice) override { m_tries.OnNoAnswer(notice); }
  void OnCommandFailed(const CommandFailure& failure) override {
    {
      std::lock_guard lock(m_mutex);
      m_failures.push_back(failure);
    }
    m_boxes.ShowMessageBox(CommandFailureText(failure.command), nullptr, MessageButtons::Ok);
  }
  std::vector<CommandFailure> Failures() const {
    std::lock_guard lock(m_mutex);
    return m_failures;
  }

 private:
  MessageSink& m_boxes;
  ExchangeNotices& m_tries;
  mutable std::mutex m_mutex;
  std::vector<CommandFailure> m_failures;
};

// The button and the label. Interface thread only, like the real controls.
class FakeControls final : public DialogControls {
 public:
  void EnableUpdateButton(bool enabled) override { buttonStates.push_back(enabled); }
  void HideDoneLabel() override { ++doneLabelHidden; }
  // nullopt until a detection or a handler set it.
  std::optional<bool> ButtonEnabled() const {
    return buttonStates.empty() ? std::nullopt : std::optional<bool>(buttonStates.back());
  }
  std::vector<bool> buttonStates;
  int doneLabelHidden = 0;
};

class FakeChooser final : public FileChooser {
 public:
  std::optional<std::filesystem::path> CurrentFolder(std::size_t bufferChars) override {
    askedBufferChars = bufferChars;
    if (currentFolder.native().size() + 1 > bufferChars) return std::nullopt;
    return currentFolder;
  }
  std::optional<std::filesystem::path> ChooseFile(const std::string& fileTypeLabel,
                                                  const std::optional<std::filesystem::path>& initialFolder) override {
    ++shown;
    lastFileTypeLabel = fileTypeLabel;
    lastInitialFolder = initialFolder;
    return choice;
  }
  std::filesystem::path currentFolder = "/work/images";
  std::optional<std::filesystem::path> choice;  // nullopt: the user cancels
  std::size_t askedBufferChars = 0;
  int shown = 0;
  std::string lastFileTypeLabel;
  std::optional<std::filesystem::path> lastInitialFolder;
};

// Texts from the product's own table in the chosen set; cancelled confirmations counted.
class FakeTexts final : public TextSource {
 public:
  explicit FakeTexts(TextSet set = TextSet::English) : m_set(set) {}
  std::string LoadLocalizedString(int index) override {
    loaded.push_back(index);
    return std::string(LocalizedText(m_set, index));
  }
  void OnConfirmationCancelled() override { ++cancelledConfirmations; }
  std::vector<int> loaded;
  int cancelledConfirmations = 0;

 private:
  TextSet m_set;
};

// Records the hand-over. StartWorker returns `startSucceeds`: false drops the job (its handle
// closed); true runs `start` on it when set, and otherwise keeps it in `running` (its handle
// open) until the test resets that.
class FakeWorkerStarter final : public WorkerStarter {
 public:
  void HandOver(UpdateJob job) override {
    handedOver.push_back(job.device.IsOpen());
    handedOverLocations.push_back(job.location);
    m_job = std::move(job);
  }
  bool StartWorker() override {
    ++starts;
    std::optional<UpdateJob> job = std::exchange(m_job, std::nullopt);
    if (!startSucceeds || !job) return false;
    if (start)
      start(std::move(*job));
    else
      running = std::move(job);
    return true;
  }
  std::function<void(UpdateJob)> start;
  bool startSucceeds = true;
  std::vector<bool> handedOver;  // whether each job held an open device, in order
  std::vector<std::string> handedOverLocations;  // each job's location, in order
  std::optional<UpdateJob> running;
  int starts = 0;

 private:
  std::optional<UpdateJob> m_job;
};

// The whole interface side in recording form, and the ports that lead to it.
struct FakeInterfaceSide {
  // The progress stand-in also hears the exchanges' tries without an answer; failed commands
  // show their boxes among the others.
  UpdatePorts PortsFor(HidBackend& hid, ImageFile& imageFile, Clock& clock) {
    return UpdatePorts{.hid = hid, .imageFile = imageFile, .messages = messages, .progress = progress,
                       .controls = controls, .texts = texts, .clock = clock, .notices = notices};
  }

  RecordingMessages messages;
  RecordingProgress progress;
  RecordingNotices notices{messages, progress};
  FakeControls controls;
  FakeChooser chooser;
  FakeTexts texts;
  FakeWorkerStarter worker;
};

}  // namespace ombrix::testing
