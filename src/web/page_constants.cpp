// The numbers the page and the module share, handed to the page once it has loaded the module,
// so that the page copies none of them: the boot loader's USB and report ids (the WebHID
// chooser's filters, the collections that mark its interface), the status numbers the
// JavaScript halves of the ports answer with, and the indices of the dialog's texts the page
// shows.
#include <emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

#include "device/device_ids.h"
#include "device/reports.h"
#include "manifest/manifest_limits.h"
#include "platform/web/browser_image_file.h"
#include "platform/web/webhid_backend.h"
#include "texts/localized_texts.h"

namespace {

constexpr int Number(auto value) { return static_cast<int>(value); }

std::string PageConstants() {
  using namespace ombrix;
  using namespace ombrix::web;
  const nlohmann::json constants = {
      {"hid",
       {
           {"vendorId", kBootVendorId},
           {"productIds", g_bootProductIds},
           {"outputReportId", kCommandReportId},
           {"inputReportId", kResponseReportId},
           {"reportSize", kReportSize},
           {"listedFields", kWebHidListedFields},
           {"status",
            {{"done", Number(IoStatus::Done)},
             {"timedOut", Number(IoStatus::TimedOut)},
             {"gone", Number(IoStatus::Gone)}}},
       }},
      {"image",
       {{"status",
         {{"ok", Number(ImageProblem::None)},
          {"unreadable", Number(ImageProblem::NotOpened)},
          {"short", Number(ImageProblem::TooShort)}}}}},
      {"manifest",
       {{"maxManifestBytes", kMaxManifestBytes},
        {"maxImageBytes", kMaxManifestImageBytes},
        {"manifestTimeoutMs", kManifestFetchTimeoutMs},
        {"imageTimeoutMs", kImageFetchTimeoutMs}}},
      {"texts",
       {{"title", TextIndex(TextId::Title)},
        {"hint", TextIndex(TextId::Hint)},
        {"updateButton", TextIndex(TextId::UpdateButton)}}},
  };
  return constants.dump();
}

}  // namespace

// The object above as JSON: {"hid":{...,"status":{"done":0,...}},"image":{"status":{...}},
// "manifest":{"maxManifestBytes":...,"imageTimeoutMs":...},"texts":{"title":6,...}}. Valid for the module's life.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ombrix_page_constants() {
  static const std::string constants = PageConstants();
  return constants.c_str();
}
