// The group reader gives the same groups, line numbers and errors however
// its input arrives: byte by byte, in odd pieces, or in large ones, where the
// quick path for short lines takes over. And the keyword lookup agrees with a
// plain search of the keyword table for every word near a keyword.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_tables.h"
#include "support/forwarding_files.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

// One file in memory, delivered in reads of at most `piece` bytes.
class PieceFiles final : public ForwardingFiles {
 public:
  PieceFiles(std::string data, std::size_t piece) : data_(std::move(data)), piece_(piece) {}

  FileHandle OpenRead(const char*) override { return 3; }
  long Read(FileHandle, void* buffer, std::size_t size) override {
    std::size_t n = std::min({size, piece_, data_.size() - pos_});
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  bool Close(FileHandle) override { return true; }

 private:
  std::string data_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

// Everything the reader tells about each group, and how reading ended.
std::vector<std::string> ReadAll(const std::string& text, std::size_t piece) {
  PieceFiles files(text, piece);
  RecordingHooks hooks;
  Conversion run(hooks, files);
  run.reader.InputHandle = files.OpenRead("IN.DXF");
  InstallFreshReaderState(run);
  std::vector<std::string> groups;
  try {
    for (;;) {
      ReadGroup(run);
      LookupKeyword(run);
      const GroupReader& r = run.reader;
      groups.push_back(std::to_string(r.GroupCode) + "|" +
                       std::string(r.CodeLine, static_cast<std::size_t>(r.CodeLineLength)) + "|" +
                       std::string(r.ValueLine, static_cast<std::size_t>(r.ValueLineLength)) + "|" +
                       r.GroupValue + "|" + std::to_string(r.KeywordIndex) + "|" +
                       std::to_string(r.LineCount) + "|" + std::to_string(std::strlen(r.CodeLine)) +
                       "|" + std::to_string(std::strlen(r.ValueLine)));
    }
  } catch (const RunAborted& e) {
    groups.push_back("error " + std::to_string(static_cast<int>(e.error)) + " " +
                     (hooks.messages.empty() ? std::string() : hooks.messages.back()));
  }
  return groups;
}

// A drawing with every kind of line the reader distinguishes, at every
// distance from the ends of the reads.
std::string AwkwardText() {
  std::string s;
  const std::string lengths[] = {std::string(30, 'A'), std::string(31, 'B'), std::string(32, 'C'),
                                 std::string(33, 'D'), std::string(39, 'E'), std::string(255, 'F')};
  for (int round = 0; round < 40; ++round) {
    s += "  0\nLINE\n";
    s += "  8\r\n" + lengths[round % 6] + "\r\n";
    s += " 10\r\n   12.500000  \n";
    s += "999\na comment\n";
    s += " 20\r1\n\t-3.25e2\tmore\r\r\n";  // a lone CR is part of the line
    s += "  1\n\n";                        // an empty value
    s += "  1\n        \n";                // blanks only
    s += "  0\n" + std::string(static_cast<std::size_t>(round % 9), ' ') + "SEQEND\n";
    s += "  2\n" + lengths[(round + 3) % 6] + "\n";
    s += "  3\n";
    s += std::string(static_cast<std::size_t>(round), 'V') + "\r";
    s += "\n";
    // Code lines of every shape that reads as a number.
    const char* const codes[] = {"1071",   "01071", "+8",   "-5",    "\t10",  "  8 x", "32767",
                                 "   999", "7\r",   "0010", "62abc", "  40 ", " 5 ",   "5  ",
                                 "1 5",    " +5",   "\t 5", "10\t",  "099",   "9 9",   " -1"};
    s += std::string(codes[round % 21]) + "\nVALUE\n";
    // Value lines around the first word: spaces, '!', a tab, eight spaces.
    const char* const values[] = {"  !x",      "! A",      " !",    "A!",     "\tB",
                                  "        C", "       D", "E F",   "     1", "1.500000\r",
                                  "-0.25",     "  \tB",    " \x01Z"};
    s += "  1\n" + std::string(values[round % 13]) + "\n";
  }
  return s;
}

TEST(ReaderPieces, SameGroupsWhateverTheSizeOfTheReads) {
  const std::string base = AwkwardText();
  const std::string texts[] = {
      base + "  0\nEOF\n",                              // ends cleanly, then Error 7
      base + "  0\nEOF",                                // the last line has no line break
      base + "  0\nEOF\r",                              // nor after a CR
      base + "  0\n" + std::string(256, 'L') + "\n",    // too long
      base + "  0\n" + std::string(255, 'L') + "\r\n",  // just fits
      base + "  0\nEOF\n\x1A  0\nLINE\n",               // Ctrl-Z ends the input
      base.substr(0, base.size() / 2) + "\x1A" + base,  // inside a line
      base + " x0\nEOF\n",                              // Error 9
  };
  // The same errors with more input after them, where the reader can look
  // further ahead.
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  for (const char* bad : {" x0\n", "32768\n", "12345\n", "-\n", "   \n", "\n", "+\n", "x1\n"})
    all.push_back(base + bad + "EOF\n" + base);
  all.push_back(base + "  1\n" + std::string(256, 'L') + "\n" + base);
  for (const std::string& text : all) {
    const std::vector<std::string> expected = ReadAll(text, 1);
    ASSERT_GT(expected.size(), 100u);
    for (std::size_t piece : {2u, 3u, 7u, 31u, 32u, 33u, 4096u, 1u << 20}) {
      const std::vector<std::string> got = ReadAll(text, piece);
      ASSERT_EQ(got.size(), expected.size()) << "piece " << piece;
      for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << "piece " << piece << " group " << i;
    }
  }
}

// Hooks that also note the lines at which a stop was asked about.
class StopNotingHooks final : public RecordingHooks {
 public:
  explicit StopNotingHooks(const Conversion*& run) : run_(run) {}
  bool StopRequested() override {
    stopChecks.push_back(run_ ? run_->reader.LineCount : -1);
    return false;
  }
  std::vector<int32_t> stopChecks;

 private:
  const Conversion*& run_;
};

// A table with a field of every kind that a group's number may go to (a
// required length, a repeated double, angles), fields that only mark a group
// seen (required, once, repeated), and fields that need the whole group.
void NoteAction(Conversion& run, FieldValue& value, void*) {
  run.report.TruncatedValues += static_cast<uint64_t>(value.line);  // where the action saw it
}
constexpr GroupField kPieceFields[] = {
    {10, Take::Length, Need::Required},
    {20, Take::Length, Need::Required},
    {30, Take::Length},
    {40, Take::Double, Need::Repeated},
    {50, Take::Angle},
    {51, Take::Angle, Need::Optional, NoteAction},
    {70, Take::Int},
    {1, Take::Line},
    {2, Take::Text},
    {41, Take::Double},
    {39, Take::Present, Need::Required},
    {5, Take::Present},
    {38, Take::Present, Need::Repeated},
    {11, Take::Length, Need::Embedded},
};

// Everything a reading of definitions with the table leaves: each field's
// value and line, the text, the reader's numbers and where it stands, and
// how it ended; and the checks made on the way.
std::string ReadDefinitions(const std::string& text, std::size_t piece, bool modern,
                            bool attributes) {
  PieceFiles files(text, piece);
  const Conversion* current = nullptr;
  StopNotingHooks hooks(current);
  Conversion run(hooks, files);
  current = &run;
  run.drawing.Modern = modern;
  run.drawing.UnitFactor = 25.4;
  if (modern) PrepareModernTables(run);
  run.reader.InputHandle = files.OpenRead("IN.DXF");
  InstallFreshReaderState(run);
  std::string out;
  char line[160];
  try {
    ReadGroup(run);  // the first definition's code 0 group
    for (;;) {
      Groups g(kPieceFields);
      EntityAttributes a{};  // zero padding: its bytes are compared
      ReadGroups(run, g.fields, g.values, g.text, attributes ? &a : nullptr,
                 Error::IncompleteEntity);
      for (const FieldValue& v : g.values) {
        std::snprintf(line, sizeof line, "%.17g/%d/%d/%d ", v.number, v.line, v.integer, v.wide);
        out += line;
      }
      out += "|" + std::string(g.text.View());
      std::snprintf(line, sizeof line, "|%d %.17g %d %d %d|%d %d %" PRIu64 "|", run.reader.IntValue,
                    run.reader.DoubleValue, run.reader.LineCount, run.reader.GroupCode,
                    run.reader.KeywordIndex, a.LayerSeen, a.ColorNumber,
                    run.report.TruncatedValues);
      out += line;
      out += run.reader.GroupValue;
      // Whatever an entity's common groups set, any of its attributes.
      const auto* bytes = reinterpret_cast<const unsigned char*>(&a);
      for (std::size_t i = 0; i < sizeof a; ++i) {
        std::snprintf(line, sizeof line, "%02x", bytes[i]);
        out += line;
      }
      out += "\n";
      if (run.reader.GroupCode != 0) ReadGroup(run);  // past an embedded object's group
      if (run.reader.KeywordIndex == KwEOF) break;
    }
  } catch (const RunAborted& e) {
    out += "error " + std::to_string(static_cast<int>(e.error)) + " " +
           (hooks.messages.empty() ? std::string() : hooks.messages.back());
  }
  for (int32_t l : hooks.counterCalls) out += " c" + std::to_string(l);
  for (int32_t l : hooks.stopChecks) out += " s" + std::to_string(l);
  return out;
}

// The table-driven reading takes some groups' numbers, or only that they
// were there, straight from the input: it gives the same fields, lines,
// errors and checks as when every group is read whole, which reads of one
// byte force.
TEST(ReaderPieces, SameFieldsWhateverTheSizeOfTheReads) {
  const int codes[] = {10, 20, 30, 40,  50,  51,  70,   1,   2,  41, 5,
                       8,  6,  62, 100, 102, 999, 1001, 210, 11, 38, 39};
  const char* const values[] = {
      "1.5", " 1.5",  "1.5 ",  "-0.000001", "12345678.5",  "1e5",       "abc",
      "",    "400",   "-400",  "720",       "720.0000001", "1.2.3",     "0",
      "+7",  "{ACAD", "}",     "-12.5\r",   "3.25",        "99.000000", "1234567.1234567",
      "7.",  ".5",    "0.5\t", "LAYER 2"};
  uint64_t x = 0x9E3779B97F4A7C15ull;
  auto next = [&x](uint64_t n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x % n;
  };
  std::vector<std::string> texts;
  // Every code of the look-up with a number, a word and a flag, whatever the
  // reader does with it.
  for (int code = 1; code < FieldIndex::kCodes; ++code) {
    char line[16];
    std::snprintf(line, sizeof line, "%3d", code);
    const std::string group = std::string(line) + "\n";
    // The groups a definition needs to be complete come after the one looked
    // at; the last definition has it twice.
    const std::string rest = "  8\n0\n 10\n1\n 20\n2\n 39\nSEEN\n";
    texts.push_back("  0\nTHING\n" + group + "1.5\n" + rest + "  0\nTHING\n" + group + "LAYER\n" +
                    rest + "  0\nTHING\n" + group + "-2\n" + group + "7\n" + rest + "  0\nEOF\n");
  }
  for (int file = 0; file < 160; ++file) {
    std::string text = "  0\nTHING\n";
    const int definitions = 1 + static_cast<int>(next(4));
    for (int d = 0; d < definitions; ++d) {
      // Mostly the groups a definition has, once each, sometimes odd ones.
      for (const char* code : {" 10", " 20", " 30", " 39"}) {
        if (next(8) == 0) continue;
        text += std::string(code) + "\n" +
                (next(6) == 0 ? values[next(std::size(values))] : "12.500000") + "\n";
      }
      const int more = static_cast<int>(next(6));
      for (int k = 0; k < more; ++k) {
        char code[16];
        std::snprintf(code, sizeof code, "%3d", codes[next(std::size(codes))]);
        text += std::string(code) + "\n" + values[next(std::size(values))] + "\n";
      }
      text += "  0\n" + std::string(d + 1 == definitions ? "EOF" : "THING") + "\n";
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    for (bool modern : {false, true}) {
      for (bool attributes : {false, true}) {
        const std::string expected = ReadDefinitions(text, 1, modern, attributes);
        for (std::size_t piece : {5u, 64u, 100u, 1u << 16}) {
          ASSERT_EQ(ReadDefinitions(text, piece, modern, attributes), expected)
              << "piece " << piece << " modern " << modern << " attributes " << attributes << "\n"
              << text;
        }
      }
    }
  }
}

// The first word of value lines of every length up to past the quick path,
// with a blank, a control character or a high byte at every position.
TEST(ReaderPieces, FirstWordOfEveryShapeOfLine) {
  auto isBlank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::string text;
  std::vector<std::string> lines;
  for (std::size_t length = 1; length <= 40; ++length) {
    lines.push_back(std::string(length, 'W'));
    for (std::size_t at = 0; at < length; ++at) {
      for (char c : {' ', '\t', '\v', '\f', '\x01', '\x1F', '!', '\x7F', '\x80', '\xA0', '\xFF'}) {
        std::string line(length, 'W');
        line[at] = c;
        lines.push_back(line);
      }
    }
  }
  for (const std::string& line : lines) text += "  1\n" + line + "\n";

  PieceFiles files(text, 1 << 16);
  RecordingHooks hooks;
  Conversion run(hooks, files);
  run.reader.InputHandle = files.OpenRead("IN.DXF");
  InstallFreshReaderState(run);
  for (const std::string& line : lines) {
    ReadGroup(run);
    std::size_t b = 0;
    while (b < line.size() && isBlank(static_cast<unsigned char>(line[b]))) ++b;
    std::size_t e = b;
    while (e < line.size() && !isBlank(static_cast<unsigned char>(line[e]))) ++e;
    const std::string word = line.substr(b, e - b);
    ASSERT_EQ(std::string(run.reader.GroupValue), word) << "'" << line << "'";
    ASSERT_EQ(run.reader.GroupValueLength, static_cast<int>(word.size())) << "'" << line << "'";
    ASSERT_EQ(std::string(run.reader.ValueLine), line);
  }
}

// Every keyword, and every word one change away from one, against a plain
// search of the table.
TEST(ReaderPieces, KeywordLookupAgreesWithTheTable) {
  std::vector<std::string> words;
  for (const char* k : KeywordTable) {
    const std::string w = k;
    words.push_back(w);
    words.push_back(w + "S");
    words.push_back(w.substr(1));
    words.push_back(w.substr(0, w.size() - 1));
    for (std::size_t i = 0; i < w.size(); ++i) {
      for (char c : {'A', 'E', 'Z', '3', 'a', 'e', ' ', '\x01', '\xAE'}) {
        std::string v = w;
        v[i] = c;
        words.push_back(v);
      }
    }
  }
  for (const char* w : {"", "A", "AR", "ARCS", "LINE2", "ENTITIESS", "DIMENSIONS", "0", "WALLS"})
    words.push_back(w);

  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  for (const std::string& w : words) {
    int expected = -1;
    for (int i = 0; i < kKeywordCount; ++i) {
      if (w == KeywordTable[i]) {
        expected = i;
        break;
      }
    }
    // Whatever the buffer held before must not matter.
    std::memset(run.reader.GroupValue, 'L', sizeof run.reader.GroupValue);
    std::memcpy(run.reader.GroupValue, w.c_str(), w.size() + 1);
    run.reader.GroupValueLength = static_cast<int16_t>(w.size());
    LookupKeyword(run);
    EXPECT_EQ(run.reader.KeywordIndex, expected) << "'" << w << "'";
  }
}

}  // namespace
}  // namespace dz::test
