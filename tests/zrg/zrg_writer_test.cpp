// The ZRG header and the records of points, byte for byte.
#include "zrg/zrg_writer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "convert/convert_file.h"
#include "core/conversion.h"
#include "core/errors.h"
#include "core/output.h"
#include "support/forwarding_files.h"
#include "support/test_support.h"
#include "zrg/records.h"

namespace dz::test {
namespace {

void Put(std::string& b, std::size_t offset, const std::string& text) { b.replace(offset, text.size(), text); }
void PutU32(std::string& b, std::size_t offset, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<char>(v >> (8 * i));
}

// The header of a file named PLAN written on Tuesday, 21 December 1993 at
// 9:05, with the given length and object count, laid out field by field.
std::string ExpectedHeader(uint32_t fileLength, uint32_t objectCount) {
  std::string h(796, '\0');
  Put(h, 0, "Marbelundique ZRG 1.00");
  PutU32(h, 24, fileLength);
  h[28] = '\x1c';  // 796
  h[29] = '\x03';
  Put(h, 30, "PLAN");
  Put(h, 158, "Marbelundique\xAE DXF-Converter");
  Put(h, 542, "Tuesday, 21. December 1993, 9.05 Uhr");
  Put(h, 606, "Tuesday, 21. December 1993, 9.05 Uhr");
  Put(h, 670, "Marbelundique\xAE DXF-Converter");
  Put(h, 736, std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8));  // 1.0
  PutU32(h, 760, objectCount);
  return h;
}

RunResult ConvertAsPlan(const std::vector<Group>& entities) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "756464700");
  return Convert(EntitiesOnly(entities), {.targetName = "PLAN.ZRG"});
}

TEST(ZrgWriter, EmptyDrawingIsTheHeaderAlone) {
  RunResult r = ConvertAsPlan({{0, "DIMENSION"}, {8, "0"}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.zrg, ExpectedHeader(796, 0));
}

TEST(ZrgWriter, OneLineGoldenBytes) {
  RunResult r = ConvertAsPlan({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.zrg.size(), 922u);
  EXPECT_EQ(r.zrg.substr(0, 796), ExpectedHeader(922, 0));

  std::string line(126, '\0');
  line[12] = 126;  // RecordLength
  line[16] = 90;   // HeaderLength
  line[60] = 1;    // KindLine
  line[80] = 1;    // OutlineMode
  line[86] = 0;    // LineType of layer 0
  line[88] = 25;   // LineWidth
  // entry 0: point (0, 0); entry 1: last, point (25.3995, 0)
  line[90 + 18 + 1] = '\x80';
  const double x = 25.3995;
  std::memcpy(&line[90 + 18 + 2], &x, 8);
  EXPECT_EQ(r.zrg.substr(796), line);
}

TEST(ZrgWriter, DateTexts) {
  struct Case {
    int year, month, day, wday, hour, minute;
    const char* text;
  } cases[] = {
      {1993, 11, 21, 2, 9, 5, "Tuesday, 21. December 1993, 9.05 Uhr"},
      {1994, 0, 2, 0, 9, 5, "Sunday, 2. January 1994, 9.05 Uhr"},
      {2026, 6, 4, 6, 0, 0, "Saturday, 4. July 2026, 0.00 Uhr"},
      {1999, 8, 30, 4, 23, 59, "Thursday, 30. September 1999, 23.59 Uhr"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month;
    t.tm_mday = c.day;
    t.tm_wday = c.wday;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    char out[64];
    FormatDateText(t, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(ZrgWriter, SourceDateEpochMakesConversionsIdentical) {
  const std::vector<Group> line = {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"}};
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "1797983940");
  RunResult a = Convert(EntitiesOnly(line));
  RunResult b = Convert(EntitiesOnly(line));
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.zrg, b.zrg);
  EXPECT_EQ(std::string(a.zrg.c_str() + 542), "Tuesday, 22. December 2026, 23.59 Uhr");
}

TEST(ZrgWriter, DrawingNameField) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "0");
  struct Case {
    std::string target;
    std::string name;
  } cases[] = {
      {"A.B.ZRG", "A"},
      {std::string(70, 'n') + ".zrg", std::string(63, 'n')},
      {"plan", "plan"},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(EntitiesOnly({}), {.targetName = c.target});
    ASSERT_TRUE(r.ok) << c.target;
    EXPECT_EQ(std::string(r.zrg.data() + 30), c.name);
    EXPECT_EQ(r.zrg[30 + 63], '\0');
  }
}

// A record header whose fields all differ, each with its high byte set, so
// that a field at the wrong offset, of the wrong width or in the wrong byte
// order shows.
void DistinctHeader(RecordBuffer& r) {
  ResetRecord(r, 0x8B8A8988);
  r.ObjectKind = 0x8382;
  r.LayerIndex = 0x8584;
  r.Color1 = 0x9F9E9D9C;
  r.Color2 = 0xA3A2A1A0;
  r.Color3 = 0xA7A6A5A4;
  r.OutlineMode = 0xA9A8;
  r.FillMode = 0xABAA;
  r.RecordReserved3 = 0xADAC;
  r.LineType = 0xAFAE;
  r.LineWidth = 0xB1B0;
}

// The 90 bytes DistinctHeader's fields give, with the given RecordLength.
std::string DistinctHeaderBytes(uint32_t recordLength) {
  std::string expected(90, '\0');
  PutU32(expected, 12, recordLength);  // RecordLength
  expected[16] = 90;                   // HeaderLength
  const std::string fields =
      "\x82\x83\x84\x85"                                  // ObjectKind, LayerIndex
      "\x88\x89\x8a\x8b"                                  // ObjectNumber
      "\x9c\x9d\x9e\x9f\xa0\xa1\xa2\xa3\xa4\xa5\xa6\xa7"  // Color1 to Color3
      "\xa8\xa9\xaa\xab\xac\xad\xae\xaf\xb0\xb1";         // OutlineMode to LineWidth
  Put(expected, 60, fields);
  return expected;
}

TEST(ZrgWriter, RecordHeaderGoldenBytes) {
  auto r = std::make_unique<RecordBuffer>();
  DistinctHeader(*r);
  uint8_t out[90];
  std::memset(out, 0xEE, sizeof out);  // every byte is written
  EncodeRecordHeader(*r, 0x12345678, out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), sizeof out),
            DistinctHeaderBytes(0x12345678));
}

// Keeps what it is given; refuses every write when told to.
class KeptSink final : public ZrgSink {
 public:
  bool Write(const uint8_t* data, std::size_t size) override {
    if (refuse) return false;
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool refuse = false;
  std::string bytes;
};

struct WriterOutcome {
  ZrgStatus status;
  std::string written;   // what reached the sink
  std::string gathered;  // what the buffer holds
  uint32_t fileLength;
  bool operator==(const WriterOutcome&) const = default;
};

// A count of bytes, given outright or as what it leaves to spare below a
// bound once a record of some size is in (negative: short by that many).
struct Bytes {
  long long value;
  bool spare = false;
  std::size_t For(std::size_t bound, std::size_t size) const {
    return spare ? static_cast<std::size_t>(static_cast<long long>(bound - size) - value)
                 : static_cast<std::size_t>(value);
  }
};
constexpr Bytes Spare(long long n) {
  return {n, true};
}

// The numbers of a record of pairs: pattern repeated (empty: distinct
// numbers, none of them 0), then the one at index (from the end when
// negative) replaced by odd.
struct PairNumbers {
  std::vector<double> pattern;
  int index = 0;
  std::optional<double> odd;
  template <std::size_t Points, std::size_t Params>
  PairValues<Points, Params> Make() const {
    PairValues<Points, Params> v;
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = pattern.empty() ? 1.5 * static_cast<double>(i) - 7.25 : pattern[i % pattern.size()];
    if (odd) {
      const auto at =
          static_cast<std::size_t>(index < 0 ? static_cast<int>(v.size()) + index : index);
      v[at] = *odd;
    }
    return v;
  }
};

// The general way of writing a record of pairs: the entries added one by
// one, then the record as a whole.
template <std::size_t Points, std::size_t Params>
void AddPairs(RecordBuffer& record, const PairValues<Points, Params>& v) {
  for (std::size_t i = 0; i < Points; ++i) AddPoint(record, v[2 * i], v[2 * i + 1]);
  for (std::size_t i = Points; i < Points + Params; ++i) AddParams(record, v[2 * i], v[2 * i + 1]);
}

// The records of pairs the converter writes, each with its kind.
template <typename Check>
void ForEachPairShape(Check&& check) {
  check.template operator()<2, 0>("a line", KindLine);
  check.template operator()<3, 0>("an ellipse", KindEllipse);
  check.template operator()<4, 0>("a filled polygon", KindFilled);
  check.template operator()<5, 1>("an elliptical arc", KindArc);
}

// Each record of pairs, byte for byte: DistinctHeader's fields, then the
// points and the parameters, the last entry marked.
TEST(ZrgWriter, PairRecordGoldenBytes) {
  // 1.0 to 12.0 as stored: six zero bytes, then the top two.
  const char* const tops[] = {"\xf0\x3f", "\x00\x40", "\x08\x40", "\x10\x40",
                              "\x14\x40", "\x18\x40", "\x1c\x40", "\x20\x40",
                              "\x22\x40", "\x24\x40", "\x26\x40", "\x28\x40"};
  auto stored = [&](int i) { return std::string(6, '\0') + std::string(tops[i], 2); };
  // An entry: its kind and flags, then numbers first and first + 1.
  auto entry = [&](char kind, char flags, int first) {
    return std::string{kind, flags} + stored(first) + stored(first + 1);
  };
  const char point = 0x00, params = 0x10, more = 0x00, last = static_cast<char>(0x80);
  const std::map<std::string, std::string> entries = {
      {"a line", entry(point, more, 0) + entry(point, last, 2)},
      {"an ellipse", entry(point, more, 0) + entry(point, more, 2) + entry(point, last, 4)},
      {"a filled polygon", entry(point, more, 0) + entry(point, more, 2) + entry(point, more, 4) +
                               entry(point, last, 6)},
      {"an elliptical arc", entry(point, more, 0) + entry(point, more, 2) + entry(point, more, 4) +
                                entry(point, more, 6) + entry(point, more, 8) +
                                entry(params, last, 10)},
  };
  auto record = std::make_unique<RecordBuffer>();
  ForEachPairShape([&]<std::size_t Points, std::size_t Params>(const char* shape, uint16_t) {
    ZrgWriter w;
    StartZrg(w, "T", "today");
    KeptSink sink;
    DistinctHeader(*record);
    PairValues<Points, Params> v;
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i + 1);
    ASSERT_EQ((WritePairRecord<Points, Params>(w, sink, *record, v)), ZrgStatus::Ok) << shape;
    const std::string expected = entries.at(shape);
    const auto size = static_cast<uint32_t>(90 + expected.size());
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(w.OutputBuffer.get()) + 796, w.OutputFill - 796),
        DistinctHeaderBytes(size) + expected)
        << shape;
    EXPECT_EQ(w.FileLength, 796 + size) << shape;
    EXPECT_TRUE(sink.bytes.empty()) << shape;
  });
}

// WritePairRecord is WriteRecord of the record with its entries added: the
// same status, the same bytes in the buffer and at the sink, the same length,
// wherever the buffer stands and whatever the values, for each record.
TEST(ZrgWriter, PairRecordIsTheGeneralRecordOfItsEntries) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const double signallingNan = std::numeric_limits<double>::signaling_NaN();
  constexpr std::size_t full = kZrgOutputBufferSize;
  constexpr ZrgStatus ok = ZrgStatus::Ok, failed = ZrgStatus::WriteFailed,
                      large = ZrgStatus::TooLarge, notFinite = ZrgStatus::NotFinite;
  struct Case {
    const char* name;
    ZrgStatus expected;
    Bytes fill;  // gathered before the record, below the buffer's size
    PairNumbers numbers = {};
    Bytes fileLength = {1000};  // below 4 GiB
    bool refuse = false;        // the sink refuses the flush
  } cases[] = {
      {"after the file header", ok, {796}},
      {"an empty buffer", ok, {0}, {{3.0, 4.0}}},
      {"negative zero, the extremes, the smallest",
       ok,
       {796},
       {{-0.0, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN}}},
      {"exactly fills the buffer", ok, Spare(0)},
      {"one byte too many: a flush first", ok, Spare(-1)},
      {"a full buffer", ok, {full}},
      {"NaN as the first x", notFinite, {796}, {{}, 0, nan}},
      {"infinity as the first y", notFinite, {796}, {{}, 1, inf}},
      {"minus infinity in the last entry", notFinite, {796}, {{}, -2, -inf}},
      {"a signalling NaN as the last number", notFinite, {796}, {{}, -1, signallingNan}},
      {"the sink refuses the flush", failed, Spare(-1), {}, {1000}, true},
      {"NaN is found before the flush", notFinite, Spare(-1), {{}, -1, nan}, {1000}, true},
      {"the last record below 4 GiB", ok, {796}, {}, Spare(0)},
      {"one that would pass 4 GiB", large, {796}, {}, Spare(-1)},
      {"past 4 GiB is found before NaN", large, {796}, {{}, 0, nan}, Spare(-1)},
  };
  void (*const headers[])(RecordBuffer&) = {
      [](RecordBuffer& r) {  // as BeginRecord leaves it, on layer 3, colour 7
        ResetRecord(r, 0);
        r.LayerIndex = 3;
        SetRecordColor(r, 7);
      },
      DistinctHeader,
  };
  auto record = std::make_unique<RecordBuffer>();
  ForEachPairShape([&]<std::size_t Points, std::size_t Params>(const char* shape, uint16_t kind) {
    constexpr std::size_t size = kPairRecordSize<Points, Params>;
    for (const auto header : headers) {
      for (const Case& c : cases) {
        const PairValues<Points, Params> values = c.numbers.template Make<Points, Params>();
        auto write = [&](bool general) {
          ZrgWriter w;
          StartZrg(w, "T", "today");
          for (std::size_t i = 0; i < full; ++i) w.OutputBuffer[i] = static_cast<uint8_t>(i * 7);
          w.OutputFill = c.fill.For(full, size);
          w.FileLength = static_cast<uint32_t>(c.fileLength.For(UINT32_MAX, size));
          KeptSink sink;
          sink.refuse = c.refuse;
          header(*record);
          if (header != DistinctHeader) record->ObjectKind = kind;
          ZrgStatus status;
          if (general) {
            AddPairs<Points, Params>(*record, values);
            status = WriteRecord(w, sink, *record);
          } else {
            status = WritePairRecord<Points, Params>(w, sink, *record, values);
          }
          return WriterOutcome{
              status, sink.bytes,
              std::string(reinterpret_cast<const char*>(w.OutputBuffer.get()), w.OutputFill),
              w.FileLength};
        };
        const WriterOutcome general = write(true);
        const WriterOutcome direct = write(false);
        const char* headerName = header == DistinctHeader ? "distinct fields" : "plain fields";
        EXPECT_EQ(general.status, c.expected) << shape << ": " << c.name << ", " << headerName;
        EXPECT_TRUE(direct == general) << shape << ": " << c.name << ", " << headerName;
      }
    }
  });
}

// Discards every byte; counts what it was given.
class NullFiles final : public ForwardingFiles {
 public:
  long Write(FileHandle, const void*, std::size_t size) override {
    written += size;
    return static_cast<long>(size);
  }
  bool Close(FileHandle) override { return true; }
  bool Remove(const char*) override {
    ++removed;
    return true;
  }
  std::size_t written = 0;
  int removed = 0;
};

// The format cannot describe a file of 4 GiB or more: the run stops with a
// message of its own, not as if a write had failed.
TEST(ZrgWriter, FileLengthThatWouldPass32BitsStopsTheRun) {
  NullFiles files;
  RecordingHooks hooks;
  Conversion run(hooks, files);
  run.paths.OutputPath.Assign("/big/OUT.ZRG");
  run.paths.TempTarget.Assign("/big/.dxf2zrg-AAAAAA/target.zrg");
  run.output.OutputHandle = 4;
  run.output.OutputCreated = true;
  WriteHeader(run);
  run.writer.FileLength = UINT32_MAX - 126;
  BeginRecord(run);
  AddPoint(run.record, 0.0, 0.0);
  AddPoint(run.record, 1.0, 0.0);
  AppendRecord(run);  // exactly 4 GiB − 1
  EXPECT_EQ(run.writer.FileLength, UINT32_MAX);
  EXPECT_THROW(AppendRecord(run), RunAborted);
  EXPECT_EQ(hooks.messages,
            std::vector<std::string>{"Conversion stopped:\nthe ZRG file would exceed 4 GiB"});
  EXPECT_EQ(files.removed, 0);  // reporting removes nothing; abandoning the run does
  AbandonRun(run);
  EXPECT_EQ(files.removed, 1);
}

// Keeps what is written to the target; refuses every write when told to.
class KeptFiles final : public ForwardingFiles {
 public:
  long Write(FileHandle, const void* data, std::size_t size) override {
    if (refuse) return -1;
    bytes.append(static_cast<const char*>(data), size);
    return static_cast<long>(size);
  }
  bool Close(FileHandle) override { return true; }
  bool refuse = false;
  std::string bytes;
};

// AppendPairRecord is AppendRecord of the record with its entries added:
// the same stops and errors with the same messages, the same count, the same
// bytes, for each record.
TEST(OutputStep, PairRecordIsTheGeneralRecordOfItsEntries) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr std::size_t full = kZrgOutputBufferSize;
  struct Case {
    const char* name;
    const char* message;  // nullptr: written
    PairNumbers numbers = {};
    uint64_t limit = 0, count = 0;
    std::optional<Bytes> fileLength = {};  // below 4 GiB; none: as the header leaves it
    std::optional<Bytes> fill = {};        // below the buffer's size; none: as the header leaves it
    bool refuse = false;
    bool pointAdded = false;  // the record has an entry already
  } cases[] = {
      {"a record", nullptr},
      {"the last record the limit allows", nullptr, {}, 5, 4},
      {"the record limit reached", "Conversion stopped:\nmore than 5 records", {}, 5, 5},
      {"a NaN as the last number", "Error 21:\nIllegal value in line 0", {{}, -1, nan}},
      {"4 GiB would be passed",
       "Conversion stopped:\nthe ZRG file would exceed 4 GiB",
       {},
       0,
       0,
       Spare(-1)},
      {"4 GiB is looked at before the limit",
       "Conversion stopped:\nthe ZRG file would exceed 4 GiB",
       {},
       5,
       5,
       Spare(-1)},
      {"the limit is looked at before the values",
       "Conversion stopped:\nmore than 5 records",
       {{}, -1, nan},
       5,
       5},
      {"a flush, written", nullptr, {}, 0, 0, {}, Spare(-1)},
      {"a flush the target refuses",
       "Error 3:\nError accessing file\n\"/t/OUT.ZRG\"",
       {},
       0,
       0,
       {},
       Spare(-1),
       true},
      {"a record with a point already", nullptr, {}, 0, 0, {}, {}, false, true},
  };
  struct Outcome {
    std::optional<Error> error;
    std::vector<std::string> messages;
    uint64_t count;
    std::string bytes;  // written and gathered
    uint32_t fileLength;
    bool operator==(const Outcome&) const = default;
  };
  ForEachPairShape([&]<std::size_t Points, std::size_t Params>(const char* shape, uint16_t kind) {
    constexpr std::size_t size = kPairRecordSize<Points, Params>;
    for (const Case& c : cases) {
      const PairValues<Points, Params> values = c.numbers.template Make<Points, Params>();
      auto append = [&](bool general) {
        KeptFiles files;
        RecordingHooks hooks;
        auto run = std::make_unique<Conversion>(hooks, files);
        run->paths.OutputPath.Assign("/t/OUT.ZRG");
        run->output.OutputHandle = 4;
        WriteHeader(*run);
        run->output.RecordLimit = c.limit;
        run->output.RecordCount = c.count;
        if (c.fileLength)
          run->writer.FileLength = static_cast<uint32_t>(c.fileLength->For(UINT32_MAX, size));
        if (c.fill) run->writer.OutputFill = c.fill->For(full, size);
        files.refuse = c.refuse;
        BeginRecord(*run);
        run->record.ObjectKind = kind;
        SetRecordColor(run->record, 5);
        if (c.pointAdded) AddPoint(run->record, -1.0, -2.0);
        Outcome o;
        try {
          if (general) {
            AddPairs<Points, Params>(run->record, values);
            AppendRecord(*run);
          } else {
            AppendPairRecord<Points, Params>(*run, values);
          }
        } catch (const RunAborted& e) {
          o.error = e.error;
        }
        o.messages = hooks.messages;
        o.count = run->output.RecordCount;
        o.bytes =
            files.bytes + std::string(reinterpret_cast<const char*>(run->writer.OutputBuffer.get()),
                                      run->writer.OutputFill);
        o.fileLength = run->writer.FileLength;
        return o;
      };
      const Outcome general = append(true);
      const Outcome direct = append(false);
      const std::vector<std::string> expected =
          c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
      EXPECT_EQ(general.messages, expected) << shape << ": " << c.name;
      EXPECT_TRUE(direct == general) << shape << ": " << c.name;
    }
  });
}

}  // namespace
}  // namespace dz::test
