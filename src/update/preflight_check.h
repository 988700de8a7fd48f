#pragma once
// The pre-flight check of an image against the attached controller: the header read and its
// refusals, the search, the product check and the version. The update button's handler runs it
// before it asks for confirmation; ombrix-update's check runs it before it compares.
#include <filesystem>

#include "device/device_link.h"
#include "ports/image_file.h"
#include "ports/text_source.h"
#include "update/update_outcome.h"
#include "update/update_state.h"

namespace ombrix {

class PreflightCheck {
 public:
  // Every reference must outlive the check. Interface thread only, and only while no update runs.
  PreflightCheck(DeviceLink& link, ImageFile& imageFile, TextSource& texts, UpdateState& state)
      : m_link(link), m_imageFile(imageFile), m_texts(texts), m_state(state) {}

  // Checks `image`: stores it in m_firmwarePath and reads its header. Stops silently when the
  // file cannot be opened (FileNotOpened); refuses (text 17, ImageRefused) a file shorter than
  // its header plus imageSize or that fails to read, and keeps m_header as it was. Otherwise
  // m_header takes the new header, and the controller is searched under the first boot id
  // (only the one m_deviceChoice allows; its location goes to m_deviceLocation):
  // none shows text 11 (NoController); an image for another product is refused (FormatRefusal,
  // OtherProduct). Then reads m_deviceVersion.
  // True when it passed: `device` then holds the open controller, `outcome` the image, header,
  // product id and version. False when it stopped: `outcome.kind` tells why, its box has been
  // shown and waited for, and no handle is left open.
  bool Examine(const std::filesystem::path& image, PreflightOutcome& outcome, UniqueDevice& device);

 private:
  // Shows the box of an outcome that stops the check (if it has one).
  void Show(const PreflightOutcome& outcome);

  DeviceLink& m_link;
  ImageFile& m_imageFile;
  TextSource& m_texts;
  UpdateState& m_state;
};

}  // namespace ombrix
