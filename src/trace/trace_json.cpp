// The keys of the trace's lines, both ways. Reading never throws: every value is checked for
// its type and range before it is taken, so a hostile line is refused with the key that is wrong.
#include "trace/trace_json.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "firmware/number_text.h"

namespace ombrix::trace {
namespace {

using nlohmann::json;

// The longest text one value may hold: far beyond a path or a command line, well below what
// would make a hostile trace costly.
constexpr std::size_t kLongestText = 4096;
// The longest report a line may carry.
constexpr std::size_t kLongestReport = 1024;

std::string IdText(std::uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

// Reads the keys of one object, remembering the first that is wrong.
class Fields {
 public:
  // `prefix` goes before each key named in a problem ("image." inside the image).
  Fields(const json& object, std::optional<TraceProblem>& problem, std::string prefix = {})
      : m_object(object), m_problem(problem), m_prefix(std::move(prefix)) {}

  bool Has(const char* key) const { return m_object.contains(key); }

  template <typename T>
  bool Int(const char* key, T& out, std::int64_t least, std::int64_t most) {
    const json* value = Find(key);
    if (value == nullptr) return false;
    if (!value->is_number_integer()) return Fail(key, TraceFault::KeyNotWholeNumber);
    std::int64_t number = 0;
    if (value->is_number_unsigned()) {
      const auto unsignedNumber = value->get<std::uint64_t>();
      if (unsignedNumber > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Fail(key, TraceFault::KeyOutOfRange);
      number = static_cast<std::int64_t>(unsignedNumber);
    } else {
      number = value->get<std::int64_t>();
    }
    if (number < least || number > most) return Fail(key, TraceFault::KeyOutOfRange);
    out = static_cast<T>(number);
    return true;
  }

  bool Text(const char* key, std::string& out) {
    const json* value = Find(key);
    if (value == nullptr) return false;
    if (!value->is_string()) return Fail(key, TraceFault::KeyNotText);
    if (value->get_ref<const std::string&>().size() > kLongestText) return Fail(key, TraceFault::KeyTooLong);
    out = value->get<std::string>();
    return true;
  }

  // A JSON object, kept as its text.
  bool Object(const char* key, std::string& out) {
    const json* value = Find(key);
    if (value == nullptr) return false;
    if (!value->is_object()) return Fail(key, TraceFault::KeyNotObject);
    std::string text = value->dump();
    if (text.size() > kLongestText) return Fail(key, TraceFault::KeyTooLong);
    out = std::move(text);
    return true;
  }

  // An array of JSON objects, each kept as its text; at most kKeptReports of them. An entry
  // that is wrong is named by its place: "reports[1]"; a value that is no array at all as
  // "reports[]", whose entries are then no objects.
  bool Objects(const char* key, std::vector<std::string>& out) {
    const json* value = Find(key);
    if (value == nullptr) return false;
    if (!value->is_array()) return Fail((std::string(key) + "[]").c_str(), TraceFault::KeyNotObject);
    if (value->size() > kKeptReports) return Fail(key, TraceFault::KeyOutOfRange);
    std::vector<std::string> texts;
    for (const json& entry : *value) {
      const std::string place = std::string(key) + "[" + std::to_string(texts.size()) + "]";
      if (!entry.is_object()) return Fail(place.c_str(), TraceFault::KeyNotObject);
      texts.push_back(entry.dump());
      if (texts.back().size() > kLongestText) return Fail(place.c_str(), TraceFault::KeyTooLong);
    }
    out = std::move(texts);
    return true;
  }

  bool Bool(const char* key, bool& out) {
    const json* value = Find(key);
    if (value == nullptr) return false;
    if (!value->is_boolean()) return Fail(key, TraceFault::KeyNotTrueOrFalse);
    out = value->get<bool>();
    return true;
  }

  bool Id(const char* key, std::optional<std::uint16_t>& out) {
    std::string text;
    if (!Text(key, text)) return false;
    std::vector<std::uint8_t> bytes;
    if (text.size() != 4 || !FromHex(text, bytes)) return Fail(key, TraceFault::KeyNotHexId, 4);
    out = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    return true;
  }

  bool Hex(const char* key, std::vector<std::uint8_t>& out) {
    std::string text;
    if (!Text(key, text)) return false;
    if (text.size() > 2 * kLongestReport || !FromHex(text, out)) return Fail(key, TraceFault::KeyNotReport);
    return true;
  }

  // An optional key: absent is fine; present must be right.
  template <typename Read>
  bool Optional(const char* key, Read read) {
    return !Has(key) || read(key);
  }

  bool Fail(const char* key, TraceFault fault, std::int64_t number = 0, std::int64_t expected = 0) {
    if (!m_problem) m_problem = TraceProblem{.fault = fault, .key = m_prefix + key, .number = number, .expected = expected};
    return false;
  }

 private:
  const json* Find(const char* key) {
    const auto found = m_object.find(key);
    if (found == m_object.end()) {
      Fail(key, TraceFault::KeyMissing);
      return nullptr;
    }
    return &*found;
  }

  const json& m_object;
  std::optional<TraceProblem>& m_problem;
  std::string m_prefix;
};

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
// Times and waits in milliseconds: far beyond any run (about 285,000 years), and far enough
// below kI64Max that a replay's timeline never overflows adding them up.
constexpr std::int64_t kLongestMillis = std::int64_t{1} << 53;
// More threads than any run has (one for each of the most controllers at once, and a few).
constexpr std::int64_t kMostThreads = 1 << 16;
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr int kI32Max = std::numeric_limits<int>::max();
constexpr int kI32Min = std::numeric_limits<int>::min();

bool IoFromWord(const std::string& word, IoStatus& end) {
  for (IoStatus e : {IoStatus::Done, IoStatus::TimedOut, IoStatus::Gone})
    if (word == IoWord(e)) return end = e, true;
  return false;
}

bool OpenErrorFromWord(const std::string& word, HidError::Kind& kind) {
  for (HidError::Kind k : {HidError::Kind::None, HidError::Kind::NotFound, HidError::Kind::AccessDenied,
                           HidError::Kind::InUse, HidError::Kind::Failed})
    if (word == OpenErrorWord(k)) return kind = k, true;
  return false;
}

bool EntryFromWord(const std::string& word, InterfaceList::Entry& entry) {
  for (InterfaceList::Entry e : {InterfaceList::Entry::Ok, InterfaceList::Entry::Missing, InterfaceList::Entry::AllocationFailed, InterfaceList::Entry::DetailFailed})
    if (word == ListEntryWord(e)) return entry = e, true;
  return false;
}

}  // namespace

std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

bool FromHex(const std::string& text, std::vector<std::uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bytes.clear();
  bytes.reserve(text.size() / 2);
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const int high = digit(text[at]);
    const int low = digit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return true;
}

nlohmann::ordered_json HeaderToJson(const TraceHeader& header) {
  nlohmann::ordered_json line = {{"format", kFormatName},     {"formatVersion", kFormatVersion}, {"program", header.program},
               {"version", header.version}, {"revision", header.revision},     {"system", header.system},
               {"command", header.command}};
  if (header.image) {
    const TraceImage& image = *header.image;
    nlohmann::ordered_json described = {{"name", image.name}, {"size", image.size}, {"sha256", image.sha256}};
    // The header's field is 32 bits wide: written as ombrix-update info writes it.
    if (image.productId) described["productId"] = FormatHexId(*image.productId);
    if (image.version) described["version"] = *image.version;
    if (image.beta) described["beta"] = *image.beta;
    if (image.imageSize) described["imageSize"] = *image.imageSize;
    line["image"] = std::move(described);
  }
  return line;
}

nlohmann::ordered_json EventToJson(const TraceEvent& event) {
  nlohmann::ordered_json line = {{"n", event.number}, {"t", event.time}, {"event", EventWord(event.kind)}};
  if (event.thread != 1) line["thread"] = event.thread;
  switch (event.kind) {
    case EventKind::List:
      line["available"] = event.ok;
      break;
    case EventKind::Interface:
      line["index"] = event.index;
      line["entry"] = ListEntryWord(event.entry);
      if (event.entry != InterfaceList::Entry::Ok) break;
      line["path"] = event.path;
      if (event.interfaceNumber) line["interface"] = *event.interfaceNumber;
      if (event.carriesBootReports) line["bootReports"] = *event.carriesBootReports;
      if (event.vendorId) line["vendorId"] = IdText(*event.vendorId);
      if (event.productId) line["productId"] = IdText(*event.productId);
      line["location"] = event.location;
      break;
    case EventKind::Open:
      line["path"] = event.path;
      line["handle"] = event.handle;
      if (event.handle != -1) break;
      line["error"] = OpenErrorWord(event.openError.kind);
      line["code"] = event.openError.systemCode;
      if (!event.openError.message.empty()) line["message"] = event.openError.message;
      break;
    case EventKind::Attributes:
      line["handle"] = event.handle;
      line["ok"] = event.ok;
      if (event.ok) {
        line["vendorId"] = IdText(event.vendorId.value_or(0));
        line["productId"] = IdText(event.productId.value_or(0));
      }
      break;
    case EventKind::Write:
    case EventKind::Read:
      line["handle"] = event.handle;
      line["timeout"] = event.millis;
      line["status"] = IoWord(event.io);
      if (event.kind == EventKind::Write || event.io == IoStatus::Done) {
        line["hex"] = ToHex(event.report);
        line["what"] = event.text;
      }
      break;
    case EventKind::Discard:
    case EventKind::Close:
      line["handle"] = event.handle;
      break;
    case EventKind::Wait:
      line["ms"] = event.millis;
      break;
    case EventKind::Change:
      line["bound"] = event.millis;
      line["result"] = event.word;
      break;
    case EventKind::Notice:
      line["notice"] = event.word;
      line["command"] = event.command;
      line["what"] = event.text;
      line["attempt"] = event.attempt;
      line["attempts"] = event.attempts;
      line["address"] = event.address;
      if (!event.exchange.empty()) line["exchange"] = event.exchange;
      if (event.status != 0) line["status"] = event.status;
      break;
    case EventKind::Outcome:
      line["exitCode"] = event.exitCode;
      line["result"] = event.word;
      if (!event.text.empty()) line["what"] = event.text;
      if (json report = json::parse(event.updateReport, nullptr, false); report.is_object()) line["report"] = std::move(report);
      if (!event.updateReports.empty()) {
        json reports = json::array();
        for (const std::string& text : event.updateReports)
          if (json report = json::parse(text, nullptr, false); report.is_object()) reports.push_back(std::move(report));
        line["reports"] = std::move(reports);
      }
      if (event.reportsLeftOut != 0) line["reportsLeftOut"] = event.reportsLeftOut;
      break;
  }
  return line;
}

bool HeaderFromJson(const json& line, TraceHeader& header, std::optional<TraceProblem>& problem) {
  if (!line.is_object()) return problem = TraceProblem{.fault = TraceFault::NotObject}, false;
  Fields fields(line, problem);
  std::string format;
  int version = 0;
  if (!fields.Text("format", format)) return false;
  if (format != kFormatName) return problem = TraceProblem{.fault = TraceFault::NotTrace, .key = "format"}, false;
  if (!fields.Int("formatVersion", version, 0, 1000000)) return false;
  if (version != kFormatVersion)
    return problem = TraceProblem{.fault = TraceFault::UnknownFormatVersion, .key = "formatVersion", .number = version}, false;
  if (!fields.Text("program", header.program) || !fields.Text("version", header.version) ||
      !fields.Text("revision", header.revision) || !fields.Text("system", header.system))
    return false;
  const auto command = line.find("command");
  if (command == line.end() || !command->is_array()) return fields.Fail("command", TraceFault::KeyNotTextList);
  // An argument is as long as the system lets it be (a long Windows path): only the line's own
  // bound holds it.
  for (const json& part : *command) {
    if (!part.is_string()) return fields.Fail("command", TraceFault::KeyNotTextList);
    header.command.push_back(part.get<std::string>());
  }
  const auto image = line.find("image");
  if (image == line.end()) return true;
  if (!image->is_object()) return fields.Fail("image", TraceFault::KeyNotObject);
  Fields described(*image, problem, "image.");
  TraceImage read;
  std::string productId;
  if (!described.Text("name", read.name) || !described.Int("size", read.size, 0, kI64Max) ||
      !described.Text("sha256", read.sha256) ||
      !described.Optional("productId", [&](const char* key) {
        if (!described.Text(key, productId)) return false;
        // As FormatHexId writes it: lowercase, at least 4 digits, no "0x".
        const bool written = productId.size() >= 4 && productId.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (written) read.productId = ParseHexId(productId);
        return read.productId ? true : described.Fail(key, TraceFault::KeyNotHexId, 4, 8);
      }) ||
      !described.Optional("version", [&](const char* key) { return described.Int(key, read.version.emplace(), 0, 0xFFFF); }) ||
      !described.Optional("beta", [&](const char* key) { return described.Int(key, read.beta.emplace(), 0, 0xFFFF); }) ||
      !described.Optional("imageSize",
                          [&](const char* key) { return described.Int(key, read.imageSize.emplace(), 0, 0xFFFFFFFF); }))
    return false;
  header.image = std::move(read);
  return true;
}

bool EventFromJson(const json& line, TraceEvent& event, std::optional<TraceProblem>& problem) {
  if (!line.is_object()) return problem = TraceProblem{.fault = TraceFault::NotObject}, false;
  Fields fields(line, problem);
  std::string word;
  if (!fields.Optional("thread", [&](const char* key) { return fields.Int(key, event.thread, 1, kMostThreads); }))
    return false;
  if (!fields.Int("n", event.number, 1, kI64Max) || !fields.Int("t", event.time, 0, kLongestMillis) ||
      !fields.Text("event", word))
    return false;
  const std::optional<EventKind> kind = EventKindFromWord(word);
  if (!kind) return fields.Fail("event", TraceFault::KeyUnknownWord);
  event.kind = *kind;
  const auto handle = [&] { return fields.Int("handle", event.handle, kI64Min, kI64Max); };
  switch (event.kind) {
    case EventKind::List:
      return fields.Bool("available", event.ok);
    case EventKind::Interface: {
      if (!fields.Int("index", event.index, 0, 0xFFFFFFFF) || !fields.Text("entry", word)) return false;
      if (!EntryFromWord(word, event.entry)) return fields.Fail("entry", TraceFault::KeyUnknownWord);
      if (event.entry != InterfaceList::Entry::Ok) return true;
      return fields.Text("path", event.path) && fields.Text("location", event.location) &&
             fields.Optional("interface", [&](const char* key) { return fields.Int(key, event.interfaceNumber.emplace(), 0, 255); }) &&
             fields.Optional("bootReports", [&](const char* key) { return fields.Bool(key, event.carriesBootReports.emplace()); }) &&
             fields.Optional("vendorId", [&](const char* key) { return fields.Id(key, event.vendorId); }) &&
             fields.Optional("productId", [&](const char* key) { return fields.Id(key, event.productId); });
    }
    case EventKind::Open:
      if (!fields.Text("path", event.path) || !handle()) return false;
      // Traces written before a failed open told why have only the handle.
      return fields.Optional("error", [&](const char* key) {
               return fields.Text(key, word) &&
                      (OpenErrorFromWord(word, event.openError.kind) || fields.Fail(key, TraceFault::KeyUnknownWord));
             }) &&
             fields.Optional("code", [&](const char* key) { return fields.Int(key, event.openError.systemCode, kI32Min, kI32Max); }) &&
             fields.Optional("message", [&](const char* key) { return fields.Text(key, event.openError.message); });
    case EventKind::Attributes:
      if (!handle() || !fields.Bool("ok", event.ok)) return false;
      return !event.ok || (fields.Id("vendorId", event.vendorId) && fields.Id("productId", event.productId));
    case EventKind::Write:
    case EventKind::Read:
      if (!handle() || !fields.Int("timeout", event.millis, 0, kLongestMillis) || !fields.Text("status", word)) return false;
      if (!IoFromWord(word, event.io)) return fields.Fail("status", TraceFault::KeyUnknownWord);
      if (event.kind == EventKind::Read && event.io != IoStatus::Done) return true;
      return fields.Hex("hex", event.report) && fields.Optional("what", [&](const char* key) { return fields.Text(key, event.text); });
    case EventKind::Discard:
    case EventKind::Close:
      return handle();
    case EventKind::Wait:
      return fields.Int("ms", event.millis, 0, kLongestMillis);
    case EventKind::Change:
      if (!fields.Int("bound", event.millis, 0, kLongestMillis) || !fields.Text("result", event.word)) return false;
      for (const auto& known : kChangeWords)
        if (event.word == known.second) return true;
      return fields.Fail("result", TraceFault::KeyUnknownWord);
    case EventKind::Notice:
      return fields.Text("notice", event.word) && fields.Text("command", event.command) &&
             fields.Text("what", event.text) && fields.Int("attempt", event.attempt, 0, 1000000) &&
             fields.Int("attempts", event.attempts, 0, 1000000) && fields.Int("address", event.address, 0, 0xFFFFFFFF) &&
             fields.Optional("exchange", [&](const char* key) { return fields.Text(key, event.exchange); }) &&
             fields.Optional("status", [&](const char* key) { return fields.Int(key, event.status, 0, 0xFFFF); });
    case EventKind::Outcome:
      return fields.Int("exitCode", event.exitCode, 0, 255) && fields.Text("result", event.word) &&
             fields.Optional("what", [&](const char* key) { return fields.Text(key, event.text); }) &&
             fields.Optional("report", [&](const char* key) { return fields.Object(key, event.updateReport); }) &&
             fields.Optional("reports", [&](const char* key) { return fields.Objects(key, event.updateReports); }) &&
             fields.Optional("reportsLeftOut", [&](const char* key) {
               return fields.Int(key, event.reportsLeftOut, 0, std::numeric_limits<std::int64_t>::max());
             });
  }
  return false;
}

}  // namespace ombrix::trace
