#include "core/text_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/entities_support.h"
#include "support/process_support.h"
#include "support/test_support.h"
#include "support/text_support.h"

namespace dz::test {
namespace {

constexpr TextCodec kUtf8{CodePage::Utf8};
constexpr TextCodec k1252{CodePage::Ansi1252};

// Decodes from a heap copy of exactly the input's size, so that the sanitizer
// build catches any read past the end.
struct Decoded {
  std::string text;  // UTF-8 of the code points
  DecodeResult result;
};

Decoded Decode(const TextCodec& codec, std::string_view bytes, std::size_t room = 256,
               bool escapes = true) {
  auto copy = std::make_unique<char[]>(bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  const std::string_view exact(copy.get(), bytes.size());
  std::vector<char32_t> out(room);
  const DecodeResult r = escapes ? DecodeValue(codec, exact, out) : DecodeBytes(codec, exact, out);
  return {Utf8Of({out.data(), r.Length}), r};
}

TEST(TextCodec, CodePageNames) {
  struct Case {
    std::string_view name;
    std::optional<CodePage> page;
  };
  const Case cases[] = {
      {"ANSI_1251", CodePage::Ansi1251},
      {"ansi_1251", CodePage::Ansi1251},
      {" ANSI_1252 ", CodePage::Ansi1252},
      {"ANSI_874", CodePage::Ansi874},
      {"ANSI_1258", CodePage::Ansi1258},
      {"ANSI_932", CodePage::Ansi932},
      {"DOS932", CodePage::Ansi932},
      {"BIG5", CodePage::Ansi950},
      {"ASCII", CodePage::Ansi1252},
      {"ANSI_1200", std::nullopt},
      {"ANSI_12511", std::nullopt},
      {"", std::nullopt},
      {"DOS437", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(ParseCodePage(c.name), c.page);
  }
  EXPECT_EQ(CodePageName(CodePage::Ansi1251), "ANSI_1251");
  EXPECT_EQ(CodePageName(CodePage::Utf8), "UTF-8");
}

TEST(TextCodec, Versions) {
  struct Case {
    std::string_view acadver;
    int number;
    bool utf8;    // AC1021 or later
    bool modern;  // AC1012 or later
  };
  const Case cases[] = {
      {"AC1021", 1021, true, true},  {"AC1032", 1032, true, true},   {"AC1018", 1018, false, true},
      {"AC1012", 1012, false, true}, {"AC1009", 1009, false, false}, {"AC2.10", 0, false, false},
      {"AC1.50", 0, false, false},   {" AC1024 ", 1024, true, true}, {"ac1021", 1021, true, true},
      {"", -1, false, false},        {"R14", -1, false, false},      {"AC10", -1, false, false},
      {"AC1O21", -1, false, false},  {"AC", -1, false, false},       {"AC.", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acadver));
    EXPECT_EQ(ParseAcadVersion(c.acadver), c.number);
    EXPECT_EQ(AcadVersionAtLeast(c.acadver, "AC1021"), c.utf8);
    EXPECT_EQ(AcadVersionAtLeast(c.acadver, "AC1012"), c.modern);
  }
}

TEST(TextCodec, CodecOfADrawing) {
  struct Case {
    std::string_view acadver, codePage;
    CodePage page;
  };
  const Case cases[] = {
      {"AC1021", "ANSI_1251", CodePage::Utf8},  // from AC1021 on the code page is ignored
      {"AC1018", "ANSI_1251", CodePage::Ansi1251}, {"AC1015", "", CodePage::Ansi1252},
      {"AC1015", "ANSI_9999", CodePage::Ansi1252}, {"", "ANSI_1250", CodePage::Ansi1250},
      {"AC1009", "ANSI_936", CodePage::Ansi936},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.acadver) + " " + std::string(c.codePage));
    EXPECT_EQ(MakeTextCodec(c.acadver, c.codePage).Page, c.page);
  }
}

TEST(TextCodec, DecodeValue) {
  struct Case {
    CodePage page;
    std::string_view bytes;
    std::string_view expected;  // UTF-8
    std::uint32_t invalid;
  };
  using CP = CodePage;
  const Case cases[] = {
      {CP::Utf8, "abc \\ def", "abc \\ def", 0},
      {CP::Utf8, "Grüße €", "Grüße €", 0},
      {CP::Utf8, "\xF0\x9F\x98\x80", "\U0001F600", 0},
      // Each maximal invalid sequence is one U+FFFD.
      {CP::Utf8,
       "a\xFF"
       "b",
       "a\uFFFDb", 1},
      {CP::Utf8, "\xC0\x80", "\uFFFD\uFFFD", 2},                      // overlong
      {CP::Utf8, "\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD", 3},            // overlong
      {CP::Utf8, "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", 3},            // a surrogate
      {CP::Utf8, "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},  // above U+10FFFF
      {CP::Utf8,
       "\xE2\x82"
       "A",
       "\uFFFDA", 1},
      {CP::Utf8, "a\xE2\x82", "a\uFFFD", 1},
      {CP::Utf8, "\xF0\x9F\x98", "\uFFFD", 1},
      // Single-byte pages.
      {CP::Ansi1252, "\x80\xE9\xB0", "€é°", 0},
      {CP::Ansi1252, "\x81", "\uFFFD", 1},
      {CP::Ansi1251, "\xC0\xFF", "Ая", 0},
      {CP::Ansi1250, "\x8A\xB9", "Šą", 0},
      {CP::Ansi874, "\xA1", "ก", 0},
      {CP::Ansi1253, "\xC1", "Α", 0},
      {CP::Ansi1255, "\xE0", "א", 0},
      {CP::Ansi1258, "\xD2", "\u0309", 0},
      // Double-byte pages: a pair is one character, kept as U+FFFD.
      {CP::Ansi932,
       "a\x82\xA0"
       "b",
       "a\uFFFDb", 0},
      {CP::Ansi932, "\xB1", "ｱ", 0},
      {CP::Ansi932, "\x82", "\uFFFD", 1},                // a lead byte at the end
      {CP::Ansi932, "\x82 x", "\uFFFD x", 1},            // a lead byte without its trail byte
      {CP::Ansi932, "\x95\\U+0041", "\uFFFDU+0041", 0},  // 0x5C is the trail byte, no escape
      {CP::Ansi950, "\xA4\x40", "\uFFFD", 0},
      {CP::Ansi949, "\xB0\xA1", "\uFFFD", 0},
      {CP::Ansi936, "\xD6\xD0", "\uFFFD", 0},
      {CP::Ansi1361, "\x88\x61", "\uFFFD", 0},
      // Escapes.
      {CP::Utf8, "\\U+00B0\\U+00b0", "°°", 0},
      {CP::Ansi1252, "5\\U+2300", "5⌀", 0},
      {CP::Utf8, "x\\U+00B", "x\\U+00B", 0},
      {CP::Utf8, "\\U+00G0 \\u+0041 \\U-0041", "\\U+00G0 \\u+0041 \\U-0041", 0},
      {CP::Utf8, "\\\\U+0041", "\\A", 0},
      {CP::Utf8, "\\U+\\U+0041", "\\U+A", 0},
      {CP::Utf8, "\\U+D83D\\U+DE00", "\U0001F600", 0},
      {CP::Utf8, "\\U+D83D", "\uFFFD", 1},
      {CP::Utf8, "\\U+D83Dx", "\uFFFDx", 1},
      {CP::Utf8, "\\U+DE00", "\uFFFD", 1},
      {CP::Utf8, "\\U+D83D\\U+D83D\\U+DE00", "\uFFFD\U0001F600", 1},
      {CP::Utf8, "\\U+D83D\\U+00", "\uFFFD\\U+00", 1},
      {CP::Utf8, "\\M+18140x", "\uFFFDx", 0},
      {CP::Utf8, "\\M+68140 \\M+1814", "\\M+68140 \\M+1814", 0},
      {CP::Utf8, "end\\", "end\\", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    const Decoded d = Decode({c.page}, c.bytes);
    EXPECT_EQ(d.text, c.expected);
    EXPECT_EQ(d.result.Invalid, c.invalid);
    EXPECT_FALSE(d.result.Truncated);
    EXPECT_EQ(d.result.Consumed, c.bytes.size());
  }
}

TEST(TextCodec, DecodeValueStopsWhenTheOutputIsFull) {
  struct Case {
    std::string_view bytes;
    std::size_t room;
    std::string_view expected;
    bool truncated;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc", true},
      {"abc", 3, "abc", false},
      {"ab\xC3\xA9", 2, "ab", true},
      {"\\U+00B0", 1, "°", false},  // seven bytes, one character
      {"\\U+00B0\\U+00B0\\U+00B0", 2, "°°", true},
      {"\\U+00", 2, "\\U", true},
      {"x", 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes) + " in " + std::to_string(c.room));
    const Decoded d = Decode(kUtf8, c.bytes, c.room);
    EXPECT_EQ(d.text, c.expected);
    EXPECT_EQ(d.result.Truncated, c.truncated);
  }
  const Decoded d = Decode(kUtf8, "abcdef", 3);
  EXPECT_EQ(d.result.Consumed, 3u);
}

TEST(TextCodec, DecodeBytesLeavesACutCharacterForTheNextChunk) {
  struct Case {
    CodePage page;
    std::string_view bytes;
    std::size_t consumed;
  };
  const Case cases[] = {
      {CodePage::Utf8, "ab\xE2\x82", 2}, {CodePage::Utf8, "ab\xF0", 2},
      {CodePage::Utf8, "ab\xFF", 3},  // never a character: not held back
      {CodePage::Ansi932, "a\x82", 1},   {CodePage::Ansi932, "a\x82\xA0\x82", 3},
      {CodePage::Ansi1252, "a\x82", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    std::vector<char32_t> out(16);
    const DecodeResult r = DecodeBytes({c.page}, c.bytes, out, false);
    EXPECT_EQ(r.Consumed, c.consumed);
    EXPECT_FALSE(r.Truncated);
  }
  // Escapes are not DecodeBytes' business.
  EXPECT_EQ(Decode(kUtf8, "\\U+00B0", 16, false).text, "\\U+00B0");
}

TEST(TextCodec, TextStringCodes) {
  struct Case {
    CodePage page;
    std::string_view raw;  // UTF-8 before DecodeTextString
    std::string_view expected;
  };
  using CP = CodePage;
  const Case cases[] = {
      {CP::Utf8, "45%%d", "45°"},
      {CP::Utf8, "%%c30 %%p0.1 %%D %%C %%P", "Ø30 ±0.1 ° Ø ±"},
      {CP::Utf8, "%%%", "%"},
      {CP::Utf8, "%%%%d", "%%d"},
      {CP::Utf8, "a%%ub%%Oc%%kd%%U", "abcd"},
      {CP::Utf8, "100%%", "100%%"},
      {CP::Utf8, "%%x %% 5%", "%%x %% 5%"},
      {CP::Utf8, "%%65%%066|%%1234", "AB|{4"},
      {CP::Utf8, "%%0x%%5y%%127z", "xyz"},  // control codes give nothing
      {CP::Utf8, "%%128%%176", "€°"},       // UTF-8 drawings: Windows-1252
      {CP::Ansi1252, "%%176", "°"},
      {CP::Ansi1251, "%%192", "А"},
      {CP::Ansi932, "%%177", "±"},  // double-byte drawings: Windows-1252
      {CP::Utf8, "%%999 %%129", "\uFFFD \uFFFD"},
      // Caret notation.
      {CP::Utf8, "a^ b", "a^b"},
      {CP::Utf8, "a^Ib^Jc^@d", "a b c d"},
      {CP::Utf8, "abc^adef", "abc!def"},
      {CP::Utf8, "a^", "a^"},
      {CP::Utf8, "a^é", "a^é"},
      {CP::Utf8, "a^^b", "a b"},  // ^^ is a control character too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.raw));
    std::vector<char32_t> text(c.raw.size());
    const DecodeResult r = DecodeBytes(kUtf8, c.raw, text);
    const std::size_t n = DecodeTextString({c.page}, {text.data(), r.Length});
    EXPECT_EQ(Utf8Of({text.data(), n}), c.expected);
  }
}

struct Encoded {
  std::string bytes;
  EncodeResult result;
};

Encoded Encode(std::u32string_view text, Unmappable policy, std::size_t room = 64) {
  std::vector<char> out(room);
  const EncodeResult r = EncodeWindows1252({text.data(), text.size()}, policy, out);
  return {std::string(out.data(), r.Length), r};
}

TEST(TextCodec, EncodeWindows1252) {
  struct Case {
    std::u32string_view text;
    Unmappable policy;
    std::string_view bytes;
    std::uint32_t replaced;
  };
  using U = Unmappable;
  using namespace std::string_view_literals;
  const Case cases[] = {
      {U"abc", U::Question, "abc", 0},
      {U"é°±Ø€…Ÿ", U::Question, "\xE9\xB0\xB1\xD8\x80\x85\x9F", 0},
      {U"5⌀", U::Question, "5?", 1},
      {U"\u0081\u0000\uFFFD"sv, U::Question, "???", 3},
      {U"a⌀b", U::Escape, "a\\U+2300b", 1},
      {U"\U0001F600", U::Escape, "\\U+D83D\\U+DE00", 1},
      {U"\U0001F600", U::Question, "?", 1},
      {U"a⌀\uFFFDb", U::Drop, "ab", 2},
      {U"\uFFFD", U::Escape, "\\U+FFFD", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(std::string(c.bytes)));
    const Encoded e = Encode(c.text, c.policy);
    EXPECT_EQ(Hex(e.bytes), Hex(c.bytes));
    EXPECT_EQ(e.result.Replaced, c.replaced);
    EXPECT_EQ(e.result.Consumed, c.text.size());
    EXPECT_FALSE(e.result.Truncated);
  }
}

TEST(TextCodec, EveryWindows1252ByteGoesBothWays) {
  int undefined = 0;
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const char byte = static_cast<char>(b);
    std::array<char32_t, 1> c{};
    DecodeBytes(k1252, {&byte, 1}, c);
    if (c[0] == kReplacementChar) {
      ++undefined;
      EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D);
      continue;
    }
    EXPECT_EQ(Windows1252Byte(c[0]), static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(undefined, 5);
  EXPECT_EQ(Windows1252Byte(0x80), std::nullopt);  // C1 controls are not the bytes 0x80-0x9F
  EXPECT_EQ(Windows1252Byte(0x100), std::nullopt);
}

TEST(TextCodec, EncodeFillsPiecesWithoutSplittingAnEscape) {
  const std::u32string text = U"ab⌀cd";
  Encoded first = Encode(text, Unmappable::Escape, 5);
  EXPECT_EQ(first.bytes, "ab");
  EXPECT_EQ(first.result.Consumed, 2u);
  EXPECT_TRUE(first.result.Truncated);
  EXPECT_EQ(first.result.Replaced, 0u);
  Encoded second = Encode(std::u32string_view(text).substr(2), Unmappable::Escape, 8);
  EXPECT_EQ(second.bytes, "\\U+2300c");
  EXPECT_TRUE(second.result.Truncated);
  EXPECT_EQ(Encode(U"abc", Unmappable::Question, 2).bytes, "ab");
  EXPECT_EQ(Encode(U"a⌀", Unmappable::Question, 1).result.Replaced, 0u);
}

TEST(TextCodec, UnmappableNames) {
  EXPECT_EQ(ParseUnmappable("question"), Unmappable::Question);
  EXPECT_EQ(ParseUnmappable("escape"), Unmappable::Escape);
  EXPECT_EQ(ParseUnmappable("drop"), Unmappable::Drop);
  EXPECT_EQ(ParseUnmappable("Drop"), std::nullopt);
  EXPECT_EQ(ParseUnmappable(""), std::nullopt);
}

TEST(TextCodec, GeneratedTablesAreUpToDate) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  const std::string source = DZ_SOURCE_DIR;
  const ProcessResult run = RunProgram("/usr/bin/python3", {source + "/scripts/gen_codepages.py"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == ReadFile(source + "/core/code_pages.cpp"))
      << "core/code_pages.cpp differs from what scripts/gen_codepages.py writes";
}

}  // namespace
}  // namespace dz::test
