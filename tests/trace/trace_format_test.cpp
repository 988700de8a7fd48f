// The trace's lines: every kind written and read back unchanged, each line on disk as soon as
// it is recorded, and whatever is not a trace refused with its line and reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "trace/trace_reader.h"
#include "trace/trace_writer.h"

namespace ombrix::trace {
namespace {

// One header for all these tests, with every figure consistent: the file size 65564 is the
// imageSize 65536 plus the 28 header bytes. A test that needs another value changes its own copy.
TraceHeader Header() {
  return TraceHeader{.program = "ombrix-update", .version = "1.0.0.1", .revision = "abc", .system = "Linux 6.1",
                     .command = {"flash", "--yes", "pad.dat"},
                     .image = TraceImage{.name = "pad.dat", .size = 65564, .sha256 = std::string(64, 'a'),
                                         .productId = 0xc3be, .version = 231, .beta = 0, .imageSize = 65536}};
}

// The sample behind the round trip and the cut tests: 18 events, several kinds in more than one
// form because the fields they carry differ. A new event kind needs an entry here to be covered.
// The last entry must stay longer than 20 characters as a line, since the cut test keeps that many
// of it.
std::vector<TraceEvent> OneOfEach() {
  std::vector<TraceEvent> events;
  // Takes the event by value, so a temporary is moved in and a named event is copied.
  auto add = [&](TraceEvent e) { events.push_back(std::move(e)); };
  add({.kind = EventKind::List, .ok = true});
  add({.kind = EventKind::Interface, .path = "sim-1/if2", .index = 4, .interfaceNumber = 2, .vendorId = 0xe7a3,
       .productId = 0xc3a7, .location = "sim-1"});
  // A missing entry has an index but no path, whereas an entry that is ok and lacks its path is
  // refused by the reader.
  add({.kind = EventKind::Interface, .index = 5, .entry = InterfaceList::Entry::Missing});
  TraceEvent reports{.kind = EventKind::Interface, .path = "3", .index = 6, .vendorId = 0xe7a3, .productId = 0xc3a7};
  reports.carriesBootReports = true;
  add(reports);
  // A refused open has handle -1 and the error's kind, system code and message; the open after it
  // has a real handle and no error.
  TraceEvent refused{.kind = EventKind::Open, .handle = -1, .path = "/dev/hidraw3"};
  refused.openError = HidError{.kind = HidError::Kind::AccessDenied, .systemCode = 13, .message = "Permission denied"};
  add(refused);
  add({.kind = EventKind::Open, .handle = 7, .path = "sim-1/if2"});
  add({.kind = EventKind::Attributes, .handle = 7, .ok = true, .vendorId = 0xe7a3, .productId = 0xc3a7});
  add({.kind = EventKind::Discard, .handle = 7});
  add({.kind = EventKind::Write, .handle = 7, .io = IoStatus::TimedOut, .report = std::vector<std::uint8_t>(64, 0x81),
       .millis = 10, .text = "report id 0x81"});
  add({.kind = EventKind::Read, .handle = 7, .io = IoStatus::Done, .report = std::vector<std::uint8_t>(64, 2),
       .millis = 3000, .text = "answer"});
  // A read that found the device gone has no report bytes, so an empty report must survive the
  // round trip as empty.
  add({.kind = EventKind::Read, .handle = 7, .io = IoStatus::Gone, .millis = 3000});
  add({.kind = EventKind::Wait, .millis = 500});
  add({.kind = EventKind::Change, .millis = 1000, .word = "timed-out"});
  add({.kind = EventKind::Notice, .word = "command-failed", .text = "write 0x00102e failed: refused",
       .command = "write", .address = 0x102e, .attempt = 2, .attempts = 3, .exchange = "refused", .status = 5});
  add({.kind = EventKind::Close, .handle = 7});
  add({.kind = EventKind::Outcome, .word = "success", .text = "success", .exitCode = 0});
  // The page's outcome, with the update's report (as nlohmann-json writes it, keys sorted).
  TraceEvent reported{.kind = EventKind::Outcome, .word = "failed", .text = "block-failed", .exitCode = 1};
  // ExpectSame compares this as text, not as JSON: the keys stay sorted and without spaces, or an
  // equal object could still fail the comparison.
  reported.updateReport = R"({"address":8192,"notices":{"commandsFailed":3,"noAnswer":0},"outcome":"block-failed"})";
  add(reported);
  // ombrix-update's outcome after several updates: each one's report, and those not kept.
  TraceEvent several{.kind = EventKind::Outcome, .word = "failed", .exitCode = 1};
  several.updateReports = {R"({"location":"1-1","outcome":"success"})", R"({"location":"1-2","outcome":"not-back"})"};
  several.reportsLeftOut = 3;
  add(several);
  // Numbers run from 1 without a gap and times rise by 10, as the reader demands: it refuses a
  // number out of order and a time lower than the one before. The first event is number 1 at time
  // 0, the last number 18 at time 170.
  for (std::size_t i = 0; i < events.size(); ++i) {
    events[i].number = i + 1;
    events[i].time = static_cast<std::int64_t>(i * 10);
  }
  return events;
}

// Compares field by field with EXPECT, so one run names every listed field that differs instead of
// stopping at the first. A field added to TraceEvent needs its own line here, or its loss between
// writer and reader goes unnoticed.
void ExpectSame(const TraceEvent& a, const TraceEvent& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.handle, b.handle);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.entry, b.entry);
  EXPECT_EQ(a.ok, b.ok);
  EXPECT_EQ(a.interfaceNumber, b.interfaceNumber);
  EXPECT_EQ(a.carriesBootReports, b.carriesBootReports);
  EXPECT_EQ(a.openError.kind, b.openError.kind);
  EXPECT_EQ(a.openError.systemCode, b.openError.systemCode);
  EXPECT_EQ(a.openError.message, b.openError.message);
  EXPECT_EQ(a.vendorId, b.vendorId);
  EXPECT_EQ(a.productId, b.productId);
  EXPECT_EQ(a.location, b.location);
  EXPECT_EQ(a.io, b.io);
  EXPECT_EQ(a.report, b.report);
  EXPECT_EQ(a.millis, b.millis);
  EXPECT_EQ(a.word, b.word);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.command, b.command);
  EXPECT_EQ(a.address, b.address);
  EXPECT_EQ(a.attempt, b.attempt);
  EXPECT_EQ(a.attempts, b.attempts);
  EXPECT_EQ(a.exchange, b.exchange);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.exitCode, b.exitCode);
  EXPECT_EQ(a.updateReport, b.updateReport);
  EXPECT_EQ(a.updateReports, b.updateReports);
  EXPECT_EQ(a.reportsLeftOut, b.reportsLeftOut);
}

// The text a writer leaves in memory for these events. The writer puts the header line out when it
// is constructed, so Written({}) is that line alone with its newline, and other tests append
// hand-written event lines to it.
std::string Written(const std::vector<TraceEvent>& events) {
  MemoryLines lines;
  TraceWriter writer(lines, Header());
  for (const TraceEvent& event : events) writer.Record(event);
  return lines.Text();
}

TEST(TraceFormat, EveryKindReadsBackAsWritten) {
  const std::vector<TraceEvent> events = OneOfEach();
  const TraceReadResult read = ReadTrace(Written(events));
  ASSERT_TRUE(read.trace) << read.line << ": " << static_cast<int>(read.problem.fault) << " " << read.problem.key;
  EXPECT_EQ(read.trace->header.command, Header().command);
  EXPECT_EQ(read.trace->header.image->sha256, Header().image->sha256);
  EXPECT_EQ(read.trace->header.image->productId, 0xc3beu);
  // The sizes must match before the loop, which indexes both lists by the same position; hence
  // ASSERT and not EXPECT.
  ASSERT_EQ(read.trace->events.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) ExpectSame(read.trace->events[i], events[i]);
}

// The header's product id is 32 bits wide: one above ffff is written whole, not cut to the
// 16 bits that would hide why the image was refused as another product's. An argument as long
// as a long Windows path reads back too, and a first line longer than any event's (a --device
// of 22,000 Chinese characters).
TEST(TraceFormat, AHeaderReadsBackWholeWithAWideProductIdAndALongArgument) {
  TraceHeader header = Header();
  header.image->productId = 0x0001c3be;
  // Replaces the last argument, so it has to come before the insert below, which puts "--device"
  // and its value at the end.
  header.command.back() = std::string(20000, 'a') + ".dat";
  std::string device;
  // One character of three UTF-8 bytes, so the argument grows to 66,000 bytes.
  for (int i = 0; i < 22000; ++i) device += "\xe6\x8e\xa7";  // 控
  header.command.insert(header.command.end(), {"--device", device});
  MemoryLines lines;
  TraceWriter writer(lines, header);
  // Looks at the written text itself: cut to 16 bits the id would read c3be, and a reader and
  // writer that shared the mistake could still agree with each other.
  EXPECT_NE(lines.Text().find(R"("productId":"1c3be")"), std::string::npos) << lines.Text();
  const TraceReadResult read = ReadTrace(lines.Text());
  ASSERT_TRUE(read.trace) << static_cast<int>(read.problem.fault) << " " << read.problem.key;
  EXPECT_EQ(read.trace->header.image->productId, 0x0001c3beu);
  EXPECT_EQ(read.trace->header.command, header.command);
  // Proves that the header really went past the limit for event lines; should kLongestLine be
  // raised above this text, the test would no longer show that the first line is exempt.
  EXPECT_GT(lines.Text().size(), kLongestLine);
}

// A trace kept in memory stops at its bound, whole up to there: what is kept reads as a trace.
TEST(TraceFormat, MemoryLinesStopAtTheirBound) {
  const std::size_t headerLine = Written({}).size();
  // The length of one wait line, found by taking the header away from a trace of one event. It
  // holds for all four waits below because their numbers have one digit each.
  const std::size_t waitLine = Written({{.kind = EventKind::Wait, .millis = 500}}).size() - headerLine;
  // Room for the header and two and a half waits: the third wait does not fit and must be left out
  // whole, with no half line kept.
  MemoryLines lines(headerLine + 2 * waitLine + waitLine / 2);
  TraceWriter writer(lines, Header());
  for (int i = 0; i < 4; ++i) writer.Record({.kind = EventKind::Wait, .millis = 500});
  EXPECT_TRUE(writer.Failed());
  // Takes the text out of the lines and leaves them empty, which the last check of this test
  // confirms.
  const std::string text = lines.TakeText();
  EXPECT_EQ(text.size(), headerLine + 2 * waitLine);
  const TraceReadResult read = ReadTrace(text);
  ASSERT_TRUE(read.trace) << static_cast<int>(read.problem.fault) << " " << read.problem.key;
  EXPECT_EQ(read.trace->events.size(), 2u);
  EXPECT_EQ(lines.Text(), "");
}

TEST(TraceFormat, EachLineIsInTheFileOnceRecorded) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "ombrix trace flush test.jsonl";
  {
    // The file is declared before the writer, which works on it by reference, so it outlives the
    // writer. The enclosing block closes it before the path is removed, as Windows does not
    // normally delete a file still held open.
    std::unique_ptr<TraceFile> file = TraceFile::Create(path);
    ASSERT_TRUE(file);
    TraceWriter writer(*file, Header());
    writer.Record({.kind = EventKind::Wait, .millis = 500});
    // Read while the writer still holds the file open, as after a crash at this moment.
    const TraceReadResult read = ReadTraceFile(path);
    ASSERT_TRUE(read.trace) << static_cast<int>(read.problem.fault) << " " << read.problem.key;
    ASSERT_EQ(read.trace->events.size(), 1u);
    EXPECT_EQ(read.trace->events[0].millis, 500);
    EXPECT_FALSE(writer.Failed());
  }
  std::filesystem::remove(path);
  // Create makes no parent folders: a path in a folder that does not exist gives a null pointer.
  EXPECT_FALSE(TraceFile::Create(std::filesystem::temp_directory_path() / "no such folder" / "t.jsonl"));
}

// A crash or a full disk cuts the last line short: what was written before it reads, and the
// cut is told with its line and where it starts. Only the last line may be cut so; a first
// line cut short leaves no trace to read.
TEST(TraceFormat, ATraceCutMidLineReadsUpToItsLastWholeLine) {
  const std::string whole = Written(OneOfEach());
  // Starts the search at the second to last character to skip the final newline, so it finds the
  // one that ends the line before; one past it is where the last line begins.
  const std::size_t lastLine = whole.rfind('\n', whole.size() - 2) + 1;
  // Cuts after the opening brace, within the line, and just before its closing brace: the last
  // figure leaves out two characters, the brace and the newline.
  for (const std::size_t kept : {std::size_t{1}, std::size_t{20}, whole.size() - lastLine - 2}) {
    SCOPED_TRACE(kept);
    const TraceReadResult read = ReadTrace(whole.substr(0, lastLine + kept));
    ASSERT_TRUE(read.trace) << read.line << ": " << static_cast<int>(read.problem.fault) << " " << read.problem.key;
    EXPECT_EQ(read.trace->events.size(), OneOfEach().size() - 1);
    ASSERT_TRUE(read.cut);
    EXPECT_EQ(read.cut->line, OneOfEach().size() + 1);
    EXPECT_EQ(read.cut->offset, lastLine);
    EXPECT_EQ(read.cut->bytes, kept);
  }
  // Only the newline is gone here and the JSON is complete, so the event counts and no cut is
  // told.
  const TraceReadResult uncut = ReadTrace(whole.substr(0, whole.size() - 1));
  ASSERT_TRUE(uncut.trace) << "a whole last line without its newline";
  EXPECT_EQ(uncut.trace->events.size(), OneOfEach().size());
  EXPECT_FALSE(uncut.cut);
  // Forty bytes end inside the header. Without a whole header there is nothing to keep, so this is
  // a failure with a fault of its own and not a trace with a cut.
  const TraceReadResult header = ReadTrace(whole.substr(0, 40));
  EXPECT_FALSE(header.trace);
  EXPECT_EQ(header.line, 1u);
  EXPECT_EQ(header.problem.fault, TraceFault::NotJsonCutShort);
}

// Each case breaks one rule, and the reader must name the line, counted from 1, and the fault. A
// lone brace followed by a newline is NotJson even at the end, since a line with its newline is
// not a cut one. Length is judged before content: 100,000 brackets are LineTooLong, while 60,000
// pass that check and are refused as NotObject.
TEST(TraceFormat, WhatIsNoTraceIsRefusedWithItsLineAndWhy) {
  const std::string header = Written({});
  const std::string good = R"({"n":1,"t":0,"event":"wait","ms":5})";
  const struct {
    std::string text;
    std::size_t line;
    TraceFault fault;
    const char* key;
    // The figures that go with a fault, 0 where it has none. OutOfOrder gives the number found and
    // the one due, 2 and 1; an unknown format version gives 2; a bad hex id gives the digits
    // allowed, 4 for an event's and 4 to 8 for the image's.
    std::int64_t number = 0;
    std::int64_t expected = 0;
  } cases[] = {
      {"", 1, TraceFault::Empty, ""},
      {"[]\n", 1, TraceFault::NotObject, ""},
      {R"({"format":"other"})", 1, TraceFault::NotTrace, "format"},
      {R"({"format":"ombrix-trace","formatVersion":2})", 1, TraceFault::UnknownFormatVersion, "formatVersion", 2},
      {R"({"format":"ombrix-trace","formatVersion":1,"program":7})", 1, TraceFault::KeyNotText, "program"},
      {header + "{\n", 2, TraceFault::NotJson, ""},
      {header + "{\n" + good, 2, TraceFault::NotJson, ""},  // only the last line may be cut short
      {header + std::string(100000, '['), 2, TraceFault::LineTooLong, ""},
      {header + std::string(60000, '[') + std::string(60000, ']'), 2, TraceFault::LineTooLong, ""},
      {header + std::string(30000, '[') + std::string(30000, ']'), 2, TraceFault::NotObject, ""},
      {header + R"({"n":1,"t":0,"event":"dance"})", 2, TraceFault::KeyUnknownWord, "event"},
      {header + R"({"n":2,"t":0,"event":"wait","ms":5})", 2, TraceFault::OutOfOrder, "", 2, 1},
      {header + R"({"n":1,"t":-1,"event":"wait","ms":5})", 2, TraceFault::KeyOutOfRange, "t"},
      {header + R"({"n":1,"t":0,"event":"wait","ms":1.5})", 2, TraceFault::KeyNotWholeNumber, "ms"},
      {header + R"({"n":1,"t":0,"event":"wait","ms":18446744073709551615})", 2, TraceFault::KeyOutOfRange, "ms"},
      // Times that would carry a replay's timeline past what it can count.
      {header + R"({"n":1,"t":9223372036854775807,"event":"wait","ms":5})", 2, TraceFault::KeyOutOfRange, "t"},
      {header + R"({"n":1,"t":0,"event":"wait","ms":9007199254740993})", 2, TraceFault::KeyOutOfRange, "ms"},
      {header + good + "\n" + R"({"n":2,"t":0,"event":"read","handle":3,"timeout":10,"status":"done","hex":"8"})", 3,
       TraceFault::KeyNotReport, "hex"},
      {header + R"({"n":1,"t":0,"event":"read","handle":3,"timeout":10,"status":"late"})", 2,
       TraceFault::KeyUnknownWord, "status"},
      {header + R"({"n":1,"t":0,"event":"change","bound":100,"result":"maybe"})", 2, TraceFault::KeyUnknownWord,
       "result"},
      {header + R"({"n":1,"t":0,"event":"attributes","handle":3,"ok":true,"vendorId":"e7a3","productId":"xyz1"})", 2,
       TraceFault::KeyNotHexId, "productId", 4},
      {header + R"({"n":1,"t":0,"event":"interface","index":0,"entry":"ok","location":""})", 2, TraceFault::KeyMissing,
       "path"},
      {header + R"({"n":1,"t":5,"event":"wait","ms":5})" "\n" R"({"n":2,"t":4,"event":"wait","ms":5})", 3,
       TraceFault::TimeGoesBack, ""},
      {header + "\xff\xfe\n", 2, TraceFault::NotJson, ""},
      {header + R"({"n":1,"t":0,"event":"outcome","exitCode":0,"result":"success","report":"success"})", 2,
       TraceFault::KeyNotObject, "report"},
      // ombrix-update's reports of several updates, each entry named by its place.
      {header + R"({"n":1,"t":0,"event":"outcome","exitCode":1,"result":"failed","reports":{"outcome":"success"}})", 2,
       TraceFault::KeyNotObject, "reports[]"},
      {header + R"({"n":1,"t":0,"event":"outcome","exitCode":1,"result":"failed","reports":[{},"success"]})", 2,
       TraceFault::KeyNotObject, "reports[1]"},
      {header + R"({"n":1,"t":0,"event":"outcome","exitCode":1,"result":"failed","reportsLeftOut":-1})", 2,
       TraceFault::KeyOutOfRange, "reportsLeftOut"},
      // A key inside the first line's image is named with the image's.
      {R"({"format":"ombrix-trace","formatVersion":1,"program":"p","version":"v","revision":"r","system":"s",)"
       R"("command":[],"image":{"name":"fw.dat","size":-1,"sha256":""}})",
       1, TraceFault::KeyOutOfRange, "image.size"},
      {R"({"format":"ombrix-trace","formatVersion":1,"program":"p","version":"v","revision":"r","system":"s",)"
       R"("command":[],"image":{"name":"fw.dat","size":1,"sha256":"","productId":"C3BE"}})",
       1, TraceFault::KeyNotHexId, "image.productId", 4, 8},
  };
  for (const auto& c : cases) {
    // Shortened because some of these texts run to 100,000 characters and more.
    SCOPED_TRACE(c.text.substr(0, 120));
    const TraceReadResult read = ReadTrace(c.text);
    EXPECT_FALSE(read.trace);
    EXPECT_EQ(read.line, c.line);
    EXPECT_EQ(read.problem.fault, c.fault);
    EXPECT_EQ(read.problem.key, c.key);
    EXPECT_EQ(read.problem.number, c.number);
    EXPECT_EQ(read.problem.expected, c.expected);
  }
  // Also shows that the good line is valid by itself, so the case that puts it after a lone brace
  // fails because of the brace.
  EXPECT_TRUE(ReadTrace(header + good).trace) << "a last line without its newline is taken";
}

}  // namespace
}  // namespace ombrix::trace
