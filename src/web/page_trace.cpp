// The page's trace of a run: its first line, the decorated ports, the outcome.
#include "web/page_trace.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "shared/build_info.h"
#include "trace/trace_image.h"
#include "shared/report_json.h"
#include "update/exit_codes.h"

namespace ombrix::web {
namespace {

// The image as the page reads it now: its length, then its bytes, bounded as ombrix-update's
// description is.
std::optional<trace::TraceImage> DescribeChosenImage(ImageFile& imageFile, const std::filesystem::path& path) {
  std::uint64_t size = 0;
  // An empty buffer makes this read fetch only the file's length; if it fails, the header simply
  // carries no image.
  if (imageFile.Read(path, 0, {}, &size) != ImageProblem::None) return std::nullopt;
  // The buffer stops at the cap, so a larger file is described from its first
  // kLargestDescribedImage bytes alone.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, trace::kLargestDescribedImage)));
  if (imageFile.Read(path, 0, bytes) != ImageProblem::None) return std::nullopt;
  return trace::DescribeTraceImage(path.filename().string(), bytes);
}

}  // namespace

trace::TraceHeader PageTraceHeader(ImageFile& imageFile, const std::string& path, const std::string& userAgent,
                                   bool simulated) {
  trace::TraceHeader header;
  header.program = trace::kPageProgram;
  header.version = kProgramVersion;
  header.revision = kSourceRevision;
  header.system = userAgent;
  // The command reads in order: a simulated run on a.bin gives simulate, update, a.bin, and
  // without simulation the first word is absent.
  if (simulated) header.command.push_back("simulate");
  header.command.push_back("update");
  header.command.push_back(std::filesystem::path(path).filename().string());
  header.image = DescribeChosenImage(imageFile, path);
  return header;
}

// The device, clock and notice ports are wrapped so that their use reaches m_tap, whose writer
// puts lines into m_lines; the other ports pass through unwrapped. The tap gets the plain clock,
// not m_clock, so its own time readings do not go through the recording wrapper.
TracedRun::TracedRun(const UpdatePorts& ports, const trace::TraceHeader& header)
    : m_writer(m_lines, header),
      m_tap(m_writer, ports.clock),
      m_hid(ports.hid, m_tap),
      m_clock(ports.clock, m_tap),
      m_notices(ports.notices, m_tap),
      m_parts(UpdatePorts{.hid = m_hid, .imageFile = ports.imageFile, .messages = ports.messages,
                          .progress = ports.progress, .controls = ports.controls, .texts = ports.texts,
                          .clock = m_clock, .notices = m_notices}) {}

std::string TracedRun::Finish(const PreflightOutcome& preflight, const std::optional<UpdateOutcome>& outcome) {
  trace::TraceEvent end = trace::EventOf(trace::EventKind::Outcome);
  // When no worker ran, the code and the word both come from the pre-flight, so a cancelled run
  // still ends with an outcome event.
  end.exitCode = outcome ? ExitCodeFor(*outcome) : ExitCodeFor(preflight);
  end.word = ExitCodeWord(end.exitCode);
  end.text = outcome ? OutcomeWord(outcome->kind) : OutcomeWord(preflight.kind);
  if (outcome) end.updateReport = ReportJson(*outcome).dump();
  // Noted before the text is taken, or the returned trace would lack its outcome.
  m_tap.Note(std::move(end));
  return m_lines.TakeText();
}

}  // namespace ombrix::web
