#pragma once
// The pre-flight check of an image against the attached controller: the header read and its
// refusals, the search, the product check and the version. The update button's handler runs it
// before it asks for confirmation; ombrix-update's check runs it before it compares.
#include <filesystem>

#include "device/device_link.h"
#include "ports/message_sink.h"
#include "ports/text_source.h"
#include "update/image_source.h"
#include "update/update_outcome.h"
#include "update/update_state.h"

namespace ombrix {

// What the check ended in: outcome.kind is always set (Passed, or why it stopped). When it
// passed, `device` owns the open controller, `image` holds the image as it was read, and the
// outcome holds its path, its header, the product id, the version and the location; otherwise
// `device` is empty.
struct PreflightResult {
  PreflightOutcome outcome;
  HidDevice device;
  ImageBytes image;

  bool Passed() const { return outcome.kind == PreflightOutcomeKind::Passed; }
};

class PreflightCheck {
 public:
  // Every reference must outlive the check. Interface thread only, and only while no update runs.
  PreflightCheck(DeviceLink& link, ImageSource& source, MessageSink& messages, TextSource& texts, UpdateState& state)
      : m_link(link), m_source(source), m_messages(messages), m_texts(texts), m_state(state) {}

  // Checks `image`: stores it in m_firmwarePath and reads it, once, through the source (the
  // header and the payload it announces; every later use is served from those bytes). Stops
  // silently when the file cannot be opened (FileNotOpened); refuses (text 17, ImageRefused) a
  // file shorter than its header plus imageSize, or one announcing more than any image holds;
  // shows "firmware file error" (FileUnreadable) when it opened but could not be read in full;
  // each keeps m_header and m_image as they were. Otherwise m_header and m_image take the new
  // image, and the controller is searched under the first boot id
  // (only the one m_deviceChoice allows): none shows text 11 (NoController); an image for
  // another product is refused (FormatRefusal, OtherProduct; a product id query that failed
  // compares as 0, after its notice). Then reads m_deviceVersion (0 when it did not come).
  // A check that stopped has shown its box and waited for it, and left no handle open.
  PreflightResult Examine(const std::filesystem::path& image);

 private:
  // Shows the box of an outcome that stops the check (if it has one).
  void Show(const PreflightOutcome& outcome);

  DeviceLink& m_link;
  ImageSource& m_source;
  MessageSink& m_messages;
  TextSource& m_texts;
  UpdateState& m_state;
};

}  // namespace ombrix
