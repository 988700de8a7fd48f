// The trace's lines, one whole line per write.
#include "trace/trace_writer.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "trace/trace_json.h"

namespace ombrix::trace {
namespace {

// Larger than any event line (a report is 128 hex digits), so none is split over two writes.
// The first line holds the command line as given and may be longer: it goes out past the
// buffer, before any event is written.
constexpr std::size_t kLineBuffer = 1 << 16;

std::string Line(const nlohmann::ordered_json& value) {
  // Replaces bytes that are no UTF-8 (a path, an argument) instead of throwing.
  std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  text += '\n';
  return text;
}

}  // namespace

std::unique_ptr<TraceFile> TraceFile::Create(const std::filesystem::path& path) {
  std::unique_ptr<TraceFile> file(new TraceFile);
  file->m_buffer.resize(kLineBuffer);
  file->m_file.rdbuf()->pubsetbuf(file->m_buffer.data(), static_cast<std::streamsize>(file->m_buffer.size()));
  file->m_file.open(path, std::ios::binary | std::ios::trunc | std::ios::out);
  if (!file->m_file.is_open()) return nullptr;
  return file;
}

bool TraceFile::WriteLine(std::string_view line) {
  m_file.write(line.data(), static_cast<std::streamsize>(line.size()));
  m_file.flush();
  return static_cast<bool>(m_file);
}

bool MemoryLines::WriteLine(std::string_view line) {
  const std::lock_guard lock(m_mutex);
  if (line.size() > m_bound - m_text.size()) return false;
  m_text += line;
  return true;
}

std::string MemoryLines::Text() const {
  const std::lock_guard lock(m_mutex);
  return m_text;
}

std::string MemoryLines::TakeText() {
  const std::lock_guard lock(m_mutex);
  return std::exchange(m_text, {});
}

TraceWriter::TraceWriter(LineOutput& output, const TraceHeader& header) : m_output(output) {
  m_failed = !m_output.WriteLine(Line(HeaderToJson(header)));
}

void TraceWriter::Record(TraceEvent event) {
  const std::lock_guard lock(m_mutex);
  if (m_failed) return;  // a trace with a hole in it would replay as something that never ran
  event.number = ++m_count;
  m_failed = !m_output.WriteLine(Line(EventToJson(event)));
}

std::uint64_t TraceWriter::Count() const {
  const std::lock_guard lock(m_mutex);
  return m_count;
}

bool TraceWriter::Failed() const {
  const std::lock_guard lock(m_mutex);
  return m_failed;
}

}  // namespace ombrix::trace
