#include "entities/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entities/handlers.h"
#include "geom/angles.h"
#include "support/entities_support.h"
#include "zrg/records.h"

namespace dz::test {
namespace {

std::string Translate(std::string_view raw, bool* ok = nullptr) {
  TranslatedText out;
  const bool fits = TranslateText(raw, out);
  if (ok) *ok = fits;
  return std::string(out.Text, static_cast<std::size_t>(out.Length));
}

TEST(TranslateText, Characters) {
  using namespace std::string_literals;
  struct Case {
    std::string raw;
    std::string translated;
  };
  const Case cases[] = {
      {"ABC", "ABC"},
      {"", ""},
      // The German letters of the DOS character set.
      {"\x81\x84\x8E\x94\x99\x9A\x9E\xE1", "\xFC\xE4\xC4\xF6\xD6\xDC\xDF\xDF"},
      {"\xFC\xB0\x80", "\xFC\xB0\x80"},
      // Caret notation.
      {"a^ b", "a^b"},
      {"a^Jb", "ab"},
      {"^^x", "x"},
      {"a^", "a^"},  // a caret that ends the text stands for itself
      {"a^\0b"s, "a^"},
      // A lone percent sign.
      {"50%", "50%"},
      {"5%x%", "5%x%"},
      // Control sequences.
      {"45%%d", "45\xB0"},
      {"%%k", "\xD8"},
      {"%%p1", "+-1"},
      {"%%%", "%"},
      {"%%%%", "%%"},
      {"%%%d", "%d"},
      {"a%% b", "a b"},
      {"a%%ob%%uc", "abc"},
      {"100%%", "100"},
      {"%%c", "c"},
      {"%%D", "D"},
      {"%%^ x", "^x"},
      {"%%\x81", "\xFC"},
      {"%%\0d"s, ""},
      // Control sequences with numbers.
      {"%%127%%128%%129", "\xB0+-\xD8"},
      {"%%132%%142%%148%%153%%154%%158%%225", "\xE4\xC4\xF6\xD6\xDC\xDF\xDF"},
      {"%%65%%066", "AB"},
      {"%%1234", "{4"},
      {"%%130|%%999|%%200", "?|?|?"},
      {"%%0099",
       "\x09"
       "9"},
      {"ab%%0cd", "ab"},
      {"x%%5", "x\x05"},
      {"x%%12", "x\x0C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.raw));
    bool ok = false;
    EXPECT_EQ(Hex(Translate(c.raw, &ok)), Hex(c.translated));
    EXPECT_TRUE(ok);
  }
}

TEST(TranslateText, NeverReadsPastTheEnd) {
  // Each text sits in a buffer of exactly its size, without a terminating
  // zero, so that a read beyond it is caught by the address sanitizer.
  struct Case {
    std::string raw;
    std::string translated;
  };
  const Case cases[] = {{"^", "^"},      {"ab^", "ab^"},   {"%", "%"},     {"x%%", "x"},
                        {"%%1", "\x01"}, {"%%12", "\x0C"}, {"%%123", "{"}, {"^x", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    auto buffer = std::make_unique<char[]>(c.raw.size());
    c.raw.copy(buffer.get(), c.raw.size());
    EXPECT_EQ(Hex(Translate(std::string_view(buffer.get(), c.raw.size()))), Hex(c.translated));
  }
}

TEST(TranslateText, LimitOf240Characters) {
  struct Case {
    std::string raw;
    bool fits;
  };
  const Case cases[] = {
      {std::string(240, 'x'), true},
      {std::string(241, 'x'), false},
      {std::string(238, 'x') + "%%p", true},   // + and - make 240
      {std::string(239, 'x') + "%%p", false},  // + and - make 241
      {std::string(239, 'x') + "%%128", false},
      {std::string(5, 'x') + "^A^B^C^D^E^F^G^H" + std::string(235, 'x'), true},
      {std::string(240, 'x') + "%%", true},
      {std::string(240, 'x') + "%%o", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw.size());
    bool ok = false;
    const std::string got = Translate(c.raw, &ok);
    EXPECT_EQ(ok, c.fits);
    EXPECT_LE(got.size(), 240u);
  }
}

std::vector<Group> Text(const std::string& text, std::vector<Group> more = {}) {
  std::vector<Group> groups = {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, text}};
  groups.insert(groups.end(), more.begin(), more.end());
  return groups;
}

// The frame of a text of height 1 without other groups.
const double kH = 0.05 * (1.0 * kUnitFactor);
const double kW = kH * 1.4;

TEST(Text, RecordOfABC) {
  const std::string record = OneRecord(Text("ABC"));
  const std::string golden = FromHex(
      "00 00 00 00 00 00 00 00 00 00 00 00 a2 00 00 00 5a 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 3c 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 19 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "10 00 18 ec 86 6d 8b 72 fc 3f 00 00 00 00 00 00 00 00"
      "10 00 00 00 00 00 00 00 00 00 36 cd 3b 4e d1 51 f4 3f"
      "40 80 41 42 43 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(record), Hex(golden));
  EXPECT_EQ(EntryAt(record, 1).x, kW);
  EXPECT_NEAR(EntryAt(record, 1).x, 1.777965, 1e-15);
  EXPECT_NEAR(EntryAt(record, 2).y, 1.269975, 1e-15);
}

TEST(Text, PiecesOf15Characters) {
  struct Case {
    int length;
    int pieces;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{15, 1}, Case{16, 2}, Case{30, 2}, Case{31, 3},
                       Case{240, 16}}) {
    SCOPED_TRACE(c.length);
    std::string text;
    for (int i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    const std::string record = OneRecord(Text(text));
    ASSERT_EQ(record.size(), 18u * static_cast<unsigned>(c.pieces + 8));
    EXPECT_EQ(Fields(record).RecordLength, record.size());
    std::string joined;
    for (int i = 0; i < c.pieces; ++i) {
      const EntryView e = EntryAt(record, 3 + i);
      EXPECT_EQ(e.kind, EntryText);
      EXPECT_EQ(e.flags, i == c.pieces - 1 ? EntryLast : 0x00);
      EXPECT_EQ(e.payload[15], '\0');
      joined += e.payload.substr(0, 15);
    }
    EXPECT_EQ(joined, text + std::string(static_cast<std::size_t>(15 * c.pieces - c.length), '\0'));
  }
}

TEST(Text, ValueLineIsTakenWholeAndTranslated) {
  const std::string record = OneRecord(Text("  45%%d ^M x "));
  EXPECT_EQ(EntryAt(record, 3).payload, std::string("  45\xB0  x ", 9) + std::string(7, '\0'));
}

TEST(Text, TooLongAfterTranslation) {
  // The message names the value line of the group that ends the entity: the
  // six groups of the text take lines 5 to 16, ENDSEC comes at 17 and 18.
  EXPECT_REPORT(Convert(EntitiesOnly(Text(std::string(241, 'x')))),
                "Error 22:\nString longer than 240 characters\nin line 18");
  EXPECT_REPORT(Convert(EntitiesOnly(Text(std::string(239, 'x') + "%%p"))),
                "Error 22:\nString longer than 240 characters\nin line 18");
  EXPECT_REPORT(Convert(EntitiesOnly(Text(std::string(241, 'x'), {{7, "STANDARD"}}))),
                "Error 22:\nString longer than 240 characters\nin line 20");
  // 255 characters that shrink to 240 are fine.
  const std::string record = OneRecord(Text("%%o%%o%%u%%o%%u" + std::string(240, 'x')));
  EXPECT_EQ(record.size(), 18u * (16 + 8));
}

TEST(Text, Frame) {
  // Height 2, width factor 0.8, oblique 15°, rotation 30°.
  const std::string record = OneRecord({{0, "TEXT"},
                                        {8, "0"},
                                        {1, "A"},
                                        {10, "0"},
                                        {20, "0"},
                                        {40, "2"},
                                        {41, "0.8"},
                                        {51, "15"},
                                        {50, "30"}});
  const double h = 0.05 * (2.0 * kUnitFactor);
  const double w = h * (0.8 * 1.4);
  const double k = std::tan((15.0 * kPi) * kOneOver180);
  const double angle = (30.0 * kPi) * kOneOver180;
  const double s = std::sin(angle), co = std::cos(angle);
  // Scaled, then sheared (c = k·h), then rotated.
  EXPECT_EQ(EntryAt(record, 1).x, w * co);
  EXPECT_EQ(EntryAt(record, 1).y, w * s);
  EXPECT_EQ(EntryAt(record, 2).x, (k * h) * co - h * s);
  EXPECT_EQ(EntryAt(record, 2).y, h * co + (k * h) * s);
}

TEST(Text, Angles) {
  struct Case {
    int code;
    const char* value;
    const char* sameAs;  // nullptr: Error 21
  };
  const Case cases[] = {
      {50, "720", "720"},      {50, "-360", "-360"}, {50, "720.5", nullptr},
      {50, "-360.5", nullptr}, {51, "75", "60"},     {51, "-75", "-60"},
      {51, "720", "60"},       {51, "800", nullptr}, {51, "-361", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.value);
    if (!c.sameAs) {
      // The angle's value line follows the six groups of the text.
      EXPECT_REPORT(Convert(EntitiesOnly(Text("A", {{c.code, c.value}}))),
                    "Error 21:\nIllegal value in line 18");
      continue;
    }
    EXPECT_EQ(Hex(OneRecord(Text("A", {{c.code, c.value}}))),
              Hex(OneRecord(Text("A", {{c.code, c.sameAs}}))));
  }
  // A rotation of 90° turns the baseline onto +y.
  const std::string record = OneRecord(Text("A", {{50, "90"}}));
  EXPECT_NEAR(EntryAt(record, 1).x, 0.0, 1e-15);
  EXPECT_EQ(EntryAt(record, 1).y, kW);
  EXPECT_EQ(EntryAt(record, 2).x, -kH);
}

TEST(Text, GenerationFlagsMirror) {
  struct Case {
    const char* flags;
    double ux, vy;
  };
  for (const Case c : {Case{"0", kW, kH}, Case{"1", kW, kH}, Case{"2", -kW, kH}, Case{"4", kW, -kH},
                       Case{"6", -kW, -kH}, Case{"-2", -kW, -kH}}) {
    SCOPED_TRACE(c.flags);
    const std::string record = OneRecord(Text("A", {{71, c.flags}}));
    EXPECT_EQ(EntryAt(record, 1).x, c.ux);
    EXPECT_EQ(EntryAt(record, 1).y, 0.0);
    EXPECT_EQ(EntryAt(record, 2).x, 0.0);
    EXPECT_EQ(EntryAt(record, 2).y, c.vy);
  }
}

TEST(Text, BlockTransformComesLast) {
  // The text is rotated by 90° in its own frame, then the block scales x by 2
  // and moves by (10, 0): the baseline keeps its length along +y.
  HandlerResult r =
      RunHandler(dz::ConvertText,
                 {{0, "TEXT"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "A"}, {50, "90"}},
                 Transform{2, 0, 0, 1, 10, 0});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(EntryAt(r.record, 0).x, 2 * kUnitFactor + 10);
  EXPECT_EQ(EntryAt(r.record, 0).y, kUnitFactor);
  EXPECT_NEAR(EntryAt(r.record, 1).x, 0.0, 1e-15);
  EXPECT_EQ(EntryAt(r.record, 1).y, kW);
  EXPECT_EQ(EntryAt(r.record, 2).x, 2 * -kH);
  EXPECT_NEAR(EntryAt(r.record, 2).y, 0.0, 1e-15);
}

TEST(Text, Errors) {
  struct Case {
    const char* what;
    std::vector<Group> groups;
    const char* message;
  };
  const Case cases[] = {
      {"text twice", Text("A", {{1, "B"}}), "Error 13:\nGroup appears twice\nat lines 15 and 17"},
      {"width twice", Text("A", {{41, "1"}, {41, "1"}}),
       "Error 13:\nGroup appears twice\nat lines 17 and 19"},
      {"flags twice", Text("A", {{71, "0"}, {71, "0"}}),
       "Error 13:\nGroup appears twice\nat lines 17 and 19"},
      {"height twice, checked before it is parsed", Text("A", {{40, "h"}}),
       "Error 13:\nGroup appears twice\nat lines 13 and 17"},
      {"rotation not a number", Text("A", {{50, "."}}), "Error 5:\nNot a double value\nin line 18"},
      {"flags not an integer", Text("A", {{71, "x"}}),
       "Error 4:\nNot an integer value\nin line 18"},
      {"bad colour before a long text", Text(std::string(241, 'x'), {{62, "300"}}),
       "Error 12:\nIllegal layer color\nin line 18"},
      {"bad rotation and no text",
       {{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "721"}},
       "Error 21:\nIllegal value in line 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_REPORT(Convert(EntitiesOnly(c.groups)), c.message);
  }
}

}  // namespace
}  // namespace dz::test
