// The ZRG reader and checker on files laid out byte by byte here, and on
// files that the converter wrote.
#include "zrg/zrg_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zrg_support.h"
#include "zrg/bytes.h"

namespace dz::test {
namespace {

// One record of each kind, two of them numbered as inside a block, one text
// of two pieces. Record offsets: 796, 922, 1084, 1228, 1426; 1606 bytes.
Bytes ValidFile() {
  ZrgBuilder b;
  b.Add(1, 0, {P(0, 0), P(25.3995, 50.799)});
  b.Add(6, 1, {P(0, 0), P(1, 0), P(1, 1), P(0, 1)});
  b.Add(20, 2, {P(10, 10), P(15, 10), P(10, 15)});
  b.Add(21, 0, {P(0, 0), P(1, 0), P(0, 1), P(-1, 0), P(0, -1), Q(0.0, 1.5707963267948966)});
  b.Add(60, 3, {P(5, 5), Q(1.777965, 0), Q(0, 1.269975), T("ABCDEFGHIJKLMNO"), T("PQ")});
  return b.Finish();
}

std::string Describe(const std::vector<ZrgViolation>& violations) {
  std::string text;
  for (const ZrgViolation& v : violations) text += "  " + FormatViolation(v) + "\n";
  return text.empty() ? "  (none)\n" : text;
}

void PutAt(Bytes& b, std::size_t at, uint32_t v) {
  PutU32(&b[at], v);
}
void Put16At(Bytes& b, std::size_t at, uint16_t v) {
  PutU16(&b[at], v);
}
void PutF64At(Bytes& b, std::size_t at, double v) {
  PutF64(&b[at], v);
}

TEST(ZrgReader, HandMadeFileIsValidAndDecodes) {
  const Bytes bytes = ValidFile();
  ASSERT_EQ(bytes.size(), 1606u);
  const std::vector<ZrgViolation> violations = CheckZrg(bytes);
  EXPECT_TRUE(violations.empty()) << Describe(violations);

  const ZrgFile file = ParseZrg(bytes);
  EXPECT_TRUE(file.Problems.empty());
  ASSERT_TRUE(file.HasHeader);
  EXPECT_EQ(file.Header.Magic, "Marbelundique ZRG 1.00");
  EXPECT_EQ(file.Header.FileLength, 1606u);
  EXPECT_EQ(file.Header.HeaderSize, 796u);
  EXPECT_EQ(file.Header.DrawingName, "PLAN");
  EXPECT_EQ(file.Header.CreatorText, "Marbelundique\xAE DXF-Converter");
  EXPECT_EQ(file.Header.DateText1, "Sunday, 2. January 1994, 9.05 Uhr");
  EXPECT_EQ(file.Header.HeaderValue1, 1.0);
  EXPECT_EQ(file.Header.ObjectCount, 3u);

  ASSERT_EQ(file.Records.size(), 5u);
  const std::size_t offsets[] = {796, 922, 1084, 1228, 1426};
  const uint16_t kinds[] = {1, 6, 20, 21, 60};
  const std::size_t entries[] = {2, 4, 3, 6, 5};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.Records[i].Offset, offsets[i]);
    EXPECT_EQ(file.Records[i].ObjectKind, kinds[i]);
    EXPECT_EQ(file.Records[i].Entries.size(), entries[i]);
    EXPECT_EQ(file.Records[i].LayerIndex, 1u);
    EXPECT_EQ(file.Records[i].Color1, 0x0000FFu);
    EXPECT_EQ(file.Records[i].LineType, 2u);
    EXPECT_EQ(file.Records[i].LineWidth, 25u);
  }
  const ZrgRecord& line = file.Records[0];
  EXPECT_EQ(line.RecordLength, 126u);
  EXPECT_EQ(line.Entries[1].Offset, 796u + 90 + 18);
  EXPECT_EQ(line.Entries[1].EntryFlags, 0x80);
  EXPECT_EQ(line.Entries[1].X, 25.3995);
  EXPECT_EQ(line.Entries[1].Y, 50.799);
  EXPECT_EQ(file.Records[1].OutlineMode, 0u);
  EXPECT_EQ(file.Records[1].FillMode, 2u);
  EXPECT_EQ(file.Records[3].Entries[5].EntryKind, 0x10);
  EXPECT_EQ(file.Records[3].Entries[5].Y, 1.5707963267948966);
  EXPECT_EQ(file.Records[4].Entries[4].Text, "PQ");
  EXPECT_EQ(RecordText(file.Records[4]), "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(file.Records[4].ObjectNumber, 3u);
}

struct Expected {
  int record;
  std::size_t offset;
  const char* text;  // a part of the violation's text
};

struct ViolationCase {
  const char* name;
  std::function<void(Bytes&)> mutate;
  std::vector<Expected> expected;  // every violation, in order
};

// Record starts: r0 796 (line), r1 922 (filled), r2 1084 (ellipse),
// r3 1228 (arc), r4 1426 (text: entries at 1516, 1534, 1552, 1570, 1588).
const std::vector<ViolationCase>& ViolationCases() {
  static const std::vector<ViolationCase> cases = {
      // The header.
      {"file length",
       [](Bytes& b) { PutAt(b, 24, 1605); },
       {{-1, 24, "FileLength is 1605 but the file has 1606 bytes"}}},
      {"magic text", [](Bytes& b) { b[0] = 'm'; }, {{-1, 0, "Magic is not"}}},
      {"magic padding", [](Bytes& b) { b[23] = '!'; }, {{-1, 0, "Magic is not"}}},
      {"header size", [](Bytes& b) { Put16At(b, 28, 795); }, {{-1, 28, "HeaderSize is 795"}}},
      {"unterminated name",
       [](Bytes& b) { std::memset(&b[30], 'A', 64); },
       {{-1, 30, "DrawingName has no terminating zero byte"}}},
      {"text padding",
       [](Bytes& b) { b[158 + 40] = 'x'; },
       {{-1, 198, "CreatorText: byte 0x78 after the text's terminator"}}},
      {"empty text padding", [](Bytes& b) { b[286 + 63] = 1; }, {{-1, 349, "TextField5: byte"}}},
      {"reserved area", [](Bytes& b) { b[541] = 0x10; }, {{-1, 541, "HeaderReserved"}}},
      {"date texts",
       [](Bytes& b) { b[606] = 'M'; },
       {{-1, 606, "DateText2 \"Munday, 2. January 1994, 9.05 Uhr\" differs"}}},
      {"object count",
       [](Bytes& b) { PutAt(b, 760, 2); },
       {{-1, 760, "ObjectCount is 2 but the last object number (at offset 1426) is 3"}}},
      // The record header.
      {"record reserved",
       [](Bytes& b) { b[796 + 11] = 1; },
       {{0, 796, "RecordReserved (bytes 0-11)"}}},
      {"header length",
       [](Bytes& b) { Put16At(b, 796 + 16, 91); },
       {{0, 812, "HeaderLength is 91"}}},
      {"record box",
       [](Bytes& b) { PutF64At(b, 1084 + 18 + 24, 1.0); },
       {{2, 1102, "RecordBox is (0, 0, 0, 1)"}}},
      {"record box minus zero",
       [](Bytes& b) { PutF64At(b, 1084 + 18, -0.0); },
       {{2, 1102, "RecordBox is (-0, 0, 0, 0)"}}},
      {"record reserved 2", [](Bytes& b) { b[922 + 59] = 1; }, {{1, 972, "RecordReserved2"}}},
      {"record reserved 3",
       [](Bytes& b) { Put16At(b, 796 + 84, 1); },
       {{0, 880, "RecordReserved3 is 1"}}},
      {"colours differ",
       [](Bytes& b) { PutAt(b, 796 + 76, 0xFE); },
       {{0, 864, "Color1 0x000000ff, Color2 0x000000ff and Color3 0x000000fe differ"}}},
      {"colour top byte",
       [](Bytes& b) {
         for (std::size_t at : {864u, 868u, 872u}) PutAt(b, at, 0x010000FF);
       },
       {{0, 864, "colour 0x010000ff has a non-zero top byte"}}},
      {"outline of a filled polygon",
       [](Bytes& b) { Put16At(b, 922 + 80, 1); },
       {{1, 1002, "OutlineMode 1 and FillMode 2, must be 0 and 2 for kind 6"}}},
      {"fill of a line",
       [](Bytes& b) { Put16At(b, 796 + 82, 2); },
       {{0, 876, "OutlineMode 1 and FillMode 2, must be 1 and 0 for kind 1"}}},
      {"unknown object kind",
       [](Bytes& b) { Put16At(b, 796 + 60, 7); },
       {{0, 856, "ObjectKind 7 is not a known kind"}}},
      // Kinds and their entries.
      {"ellipse as a line",
       [](Bytes& b) { Put16At(b, 1084 + 60, 1); },
       {{2, 1096, "kind 1 (line) holds 2 points; this record has 3 entries"}}},
      {"line as an ellipse",
       [](Bytes& b) { Put16At(b, 796 + 60, 20); },
       {{0, 808, "kind 20 (ellipse) holds 3 points; this record has 2 entries"}}},
      {"params where a point belongs",
       [](Bytes& b) { b[1228 + 90 + 18 * 2] = 0x10; },
       {{3, 1354, "kind 21 (elliptical arc): entry 2 is params, must be point"}}},
      {"point where the params belong",
       [](Bytes& b) { b[1228 + 90 + 18 * 5] = 0x00; },
       {{3, 1408, "kind 21 (elliptical arc): entry 5 is point, must be params"}}},
      {"text where the frame belongs",
       [](Bytes& b) { b[1534] = 0x40; },
       {{4, 1534, "kind 60 (text): entry 1 is text, must be params"}}},
      {"unknown entry kind",
       [](Bytes& b) { b[886] = 0x20; },
       {{0, 886, "entry 0: EntryKind 0x20 is none of 0x00, 0x10, 0x40"}}},
      {"last flag early",
       [](Bytes& b) { b[887] = 0x80; },
       {{0, 887, "entry 0: EntryFlags 0x80, must be 0x00"}}},
      {"last flag missing",
       [](Bytes& b) { b[905] = 0x00; },
       {{0, 905, "entry 1 (the last): EntryFlags 0x00, must be 0x80"}}},
      {"other flag",
       [](Bytes& b) { b[1553] = 0x01; },
       {{4, 1553, "entry 2: EntryFlags 0x01, must be 0x00"}}},
      {"text byte 17",
       [](Bytes& b) { b[1570 + 17] = 'P'; },
       {{4, 1587, "entry 3: text byte 17 is 0x50, must be 0"}}},
      {"text padding in an entry",
       [](Bytes& b) { b[1588 + 7] = 'x'; },
       {{4, 1592, "entry 4: the text is followed by non-zero bytes"}}},
      {"short piece before the last",
       [](Bytes& b) { std::memset(&b[1570 + 12], 0, 5); },
       {{4, 1582, "entry 3: a text piece before the last holds 10 characters, not 15"}}},
      {"not a number",
       [](Bytes& b) { PutF64At(b, 1084 + 90 + 2, std::numeric_limits<double>::quiet_NaN()); },
       {{2, 1176, "entry 0: the point (nan, 10) is not a finite number pair"}}},
      {"infinite params",
       [](Bytes& b) { PutF64At(b, 1408 + 10, std::numeric_limits<double>::infinity()); },
       {{3, 1410, "entry 5: the params (0, inf) is not a finite number pair"}}},
      // Object numbering.
      {"number left out",
       [](Bytes& b) { PutAt(b, 1084 + 64, 0); },
       {{4, 1490, "ObjectNumber 3, the next number is 2"}}},
      {"numbers not from 1",
       [](Bytes& b) {
         PutAt(b, 922 + 64, 2);
         PutAt(b, 1084 + 64, 3);
         PutAt(b, 1426 + 64, 4);
         PutAt(b, 760, 4);
       },
       {{1, 986, "ObjectNumber 2, the next number is 1"}}},
      {"number repeated",
       [](Bytes& b) { PutAt(b, 1426 + 64, 2); },
       {{4, 1490, "ObjectNumber 2, the next number is 3"},
        {-1, 760, "ObjectCount is 3 but the last object number (at offset 1426) is 2"}}},
      {"count without numbers",
       [](Bytes& b) {
         for (std::size_t at : {922u + 64, 1084u + 64, 1426u + 64}) PutAt(b, at, 0);
       },
       {{-1, 760, "ObjectCount is 3 but no record has an object number"}}},
      // Lengths and truncation.
      {"record shorter than its header",
       [](Bytes& b) { PutAt(b, 1426 + 12, 20); },
       {{4, 1438, "RecordLength 20 is shorter than the 90-byte record header"}}},
      {"record longer than the file",
       [](Bytes& b) { PutAt(b, 1426 + 12, 200); },
       {{4, 1438, "truncated record: RecordLength is 200 but only 180 bytes are left"}}},
      {"record length between entries",
       [](Bytes& b) {
         b.push_back(0);
         PutAt(b, 24, 1607);
         PutAt(b, 1426 + 12, 181);
       },
       {{4, 1438, "RecordLength 181 is not 90 + 18 * n"}}},
      {"cut inside an entry",
       [](Bytes& b) { b.resize(1601); },
       {{-1, 24, "FileLength is 1606 but the file has 1601 bytes"},
        {4, 1438, "truncated record: RecordLength is 180 but only 175 bytes are left"}}},
      {"cut inside a record header",
       [](Bytes& b) { b.resize(1426 + 50); },
       {{-1, 24, "FileLength is 1606 but the file has 1476 bytes"},
        {4, 1426, "truncated record: 50 bytes left, a record header has 90"},
        {-1, 760, "ObjectCount is 3 but the last object number (at offset 1084) is 2"}}},
      {"cut inside the header",
       [](Bytes& b) { b.resize(500); },
       {{-1, 500, "truncated header: the file has 500 bytes, a ZRG header has 796"}}},
      {"empty file",
       [](Bytes& b) { b.clear(); },
       {{-1, 0, "truncated header: the file has 0 bytes"}}},
      {"bytes after the last record",
       [](Bytes& b) {
         b.insert(b.end(), 10, 0);
         PutAt(b, 24, 1616);
       },
       {{5, 1606, "truncated record: 10 bytes left, a record header has 90"}}},
  };
  return cases;
}

TEST(ZrgReader, CheckerReportsEachViolationWhereItIs) {
  for (const ViolationCase& c : ViolationCases()) {
    SCOPED_TRACE(c.name);
    Bytes bytes = ValidFile();
    c.mutate(bytes);
    const std::vector<ZrgViolation> got = CheckZrg(bytes);
    ASSERT_EQ(got.size(), c.expected.size()) << Describe(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Record, c.expected[i].record) << Describe(got);
      EXPECT_EQ(got[i].Offset, c.expected[i].offset) << Describe(got);
      EXPECT_NE(got[i].Text.find(c.expected[i].text), std::string::npos) << Describe(got);
    }
  }
}

TEST(ZrgReader, ViolationNamesRecordAndOffset) {
  EXPECT_EQ(FormatViolation({-1, 24, "FileLength is 1 but the file has 2 bytes"}),
            "header at offset 24: FileLength is 1 but the file has 2 bytes");
  EXPECT_EQ(FormatViolation({3, 1048, "HeaderLength is 91, not 90"}),
            "record 3 at offset 1048: HeaderLength is 91, not 90");
}

TEST(ZrgReader, TextRecordHoldsOneToSixteenPieces) {
  struct PieceCase {
    int pieces;
    bool valid;
  };
  for (const PieceCase c : {PieceCase{0, false}, {1, true}, {16, true}, {17, false}}) {
    SCOPED_TRACE(c.pieces);
    ZrgBuilder b;
    std::vector<EntryValues> entries = {P(0, 0), Q(1, 0), Q(0, 1)};
    for (int i = 0; i < c.pieces; ++i)
      entries.push_back(T(i + 1 < c.pieces ? "0123456789ABCDE" : "Z"));
    b.Add(60, 0, entries);
    const std::vector<ZrgViolation> got = CheckZrg(b.Finish());
    if (c.valid) {
      EXPECT_TRUE(got.empty()) << Describe(got);
    } else {
      ASSERT_EQ(got.size(), 1u) << Describe(got);
      EXPECT_EQ(got[0].Text,
                "kind 60 (text) holds 1 point, 2 params, then 1 to 16 texts; this record has " +
                    std::to_string(3 + c.pieces) + " entries");
    }
  }
}

TEST(ZrgReader, EmptyTextIsOnePieceOfZeros) {
  ZrgBuilder b;
  b.Add(60, 0, {P(0, 0), Q(1, 0), Q(0, 1), T("")});
  const std::vector<ZrgViolation> got = CheckZrg(b.Finish());
  EXPECT_TRUE(got.empty()) << Describe(got);
}

TEST(ZrgReader, HeaderOnlyFileIsValid) {
  const Bytes bytes = ZrgBuilder().Finish();
  EXPECT_TRUE(CheckZrg(bytes).empty());
  EXPECT_TRUE(ParseZrg(bytes).Records.empty());
}

// Every prefix of a valid file parses without reading past its end (the
// sanitizer build catches a stray read) and is reported as cut short: by
// its header, or by FileLength.
TEST(ZrgReader, EveryTruncationIsReported) {
  const Bytes full = ValidFile();
  for (std::size_t size = 0; size < full.size(); ++size) {
    // A copy of exactly the prefix, so that a read past it leaves the heap block.
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    const std::vector<ZrgViolation> got = CheckZrg(cut);
    ASSERT_FALSE(got.empty()) << size;
    const bool shortHeader = got[0].Text.rfind("truncated header", 0) == 0;
    const bool shortFile = got[0].Record == -1 && got[0].Offset == 24;
    EXPECT_TRUE(shortHeader || shortFile) << size << "\n" << Describe(got);
  }
}

// Random damage to the length fields and to random bytes: whatever the
// reader makes of it lies inside the file, and the walk ends.
TEST(ZrgReader, DamagedFilesStayInsideTheirBytes) {
  std::mt19937 random(12345);
  const Bytes valid = ValidFile();
  const std::size_t lengthFields[] = {796 + 12, 922 + 12, 1084 + 12, 1228 + 12, 1426 + 12};
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes = valid;
    const std::size_t at = lengthFields[random() % 5];
    PutU32(&bytes[at], static_cast<uint32_t>(round % 2 ? random() : 90 + random() % 400));
    for (int flips = static_cast<int>(random() % 4); flips > 0; --flips)
      bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    bytes.resize(bytes.size() - 1 - random() % 200);  // FileLength no longer fits
    const ZrgFile file = ParseZrg(bytes);
    for (const ZrgRecord& r : file.Records) {
      ASSERT_LE(r.Offset + 90, bytes.size());
      for (const ZrgEntry& e : r.Entries) ASSERT_LE(e.Offset + 18, bytes.size());
    }
    EXPECT_FALSE(CheckZrg(bytes).empty()) << round;
  }
}

TEST(ZrgReader, ConvertedFilesAreValid) {
  const std::string drawings[] = {
      EntitiesOnly({}),
      EntitiesOnly({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "2"}}),
      Dxf({{0, "SECTION"},
           {2, "TABLES"},
           {0, "TABLE"},
           {2, "LAYER"},
           {70, "1"},
           {0, "LAYER"},
           {2, "WALLS"},
           {70, "0"},
           {62, "5"},
           {6, "DASHED"},
           {0, "ENDTAB"},
           {0, "ENDSEC"},
           {0, "SECTION"},
           {2, "ENTITIES"},
           {0, "LINE"},
           {8, "WALLS"},
           {10, "1.5"},
           {20, "-2"},
           {11, "3"},
           {21, "4"},
           {0, "POINT"},
           {8, "WALLS"},
           {10, "1"},
           {20, "2"},
           {62, "1"},
           {0, "CIRCLE"},
           {8, "0"},
           {10, "1"},
           {20, "1"},
           {40, "2"},
           {0, "ARC"},
           {8, "0"},
           {10, "0"},
           {20, "0"},
           {40, "1"},
           {50, "0"},
           {51, "90"},
           {0, "SOLID"},
           {8, "0"},
           {10, "0"},
           {20, "0"},
           {11, "1"},
           {21, "0"},
           {12, "0"},
           {22, "1"},
           {13, "1"},
           {23, "1"},
           {0, "TEXT"},
           {8, "0"},
           {10, "0"},
           {20, "0"},
           {40, "1"},
           {1, "A text of more than fifteen characters"},
           {0, "ENDSEC"},
           {0, "EOF"}}),
      ReadFile(DZ_SOURCE_DIR "/examples/sample.dxf"),
  };
  for (const std::string& dxf : drawings) {
    const RunResult r = Convert(dxf);
    ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
    const std::vector<ZrgViolation> got = CheckZrg(AsBytes(r.zrg));
    EXPECT_TRUE(got.empty()) << Describe(got);
    EXPECT_EQ(ParseZrg(AsBytes(r.zrg)).Records.size(), Records(r.zrg).size());
  }
}

}  // namespace
}  // namespace dz::test
