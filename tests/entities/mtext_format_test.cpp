#include "entities/mtext_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/entities_support.h"
#include "support/process_support.h"
#include "support/test_support.h"
#include "support/text_support.h"

namespace dz::test {
namespace {

constexpr TextCodec kUtf8{CodePage::Utf8};

struct Formatted {
  std::string text;  // UTF-8, lines joined with '\n'
  std::size_t lines = 0;
  bool truncated = false;
  std::uint32_t invalid = 0;
};

Formatted Format(const std::vector<std::string_view>& chunks, const TextCodec& codec = kUtf8,
                 std::size_t room = 1024) {
  std::vector<char32_t> out(room);
  MtextFormat f(out);
  for (std::string_view chunk : chunks) f.Feed(codec, chunk);
  f.Finish();
  return {Utf8Of({f.Text().data(), f.Text().size()}), f.LineCount(), f.Truncated(), f.Invalid()};
}

std::vector<std::string> SplitLines(const Formatted& f) {
  std::vector<std::string> lines;
  if (f.lines == 0) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = f.text.find('\n', start);
    lines.push_back(f.text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

struct MtextCase {
  std::string_view input;     // the whole text as the drawing has it, UTF-8
  std::string_view expected;  // its lines joined with '\n'
  std::size_t lines;
  // Why ezdxf reads it otherwise (nullptr: ezdxf agrees; the live test checks it).
  const char* ezdxfDiffers = nullptr;
};

const MtextCase kCases[] = {
    {"abc", "abc", 1},
    {"", "", 0},
    {"Grüße \\U+2300 5", "Grüße ⌀ 5", 1},
    // Lines: an empty last line does not count.
    {"a\\Pb", "a\nb", 2},
    {"a\\P", "a", 1},
    {"\\P", "", 1},
    {"\\P\\P", "\n", 2},
    {"a\\Nb", "a\nb", 2},
    {"a^Jb", "a\nb", 2},
    {"a\\Xb", "a\nb", 2, "drops \\X, gluing the words above and below the dimension line"},
    // Blanks.
    {"a\\~b", "a b", 1},
    {"a^Ib^Mc", "a b c", 1},
    {"a\\U+0009b", "a b", 1},
    // Caret notation.
    {"a^ b", "a^b", 1},
    {"abc^adef", "abc!def", 1},
    {"a^=b^?c", "abc", 1},  // ^= and ^? stand for braces, which group
    {"a^", "a^", 1},
    {"a^é", "a^é", 1, "reads ^é as (0xE9 - 64) mod 126, a '+'"},
    // Stacked text.
    {"\\S1/2;", "1/2", 1},
    {"\\S1#2;x", "1/2x", 1},
    {"38.3\\S+0.2^ 0;", "38.3+0.2/0", 1},
    {"B\\S^ 1;", "B/1", 1},
    {"\\S1^2;", "1/2", 1, "decodes the caret before the stack: \"1p\""},
    {"\\Sabc;d", "abcd", 1},
    {"\\S1\\;2/3;", "1;2/3", 1},
    {"\\S1/2/3;x", "1/2/3x", 1},
    {"\\S{a}/\\Pb;", "{a}/Pb", 1},
    {"\\S1/2", "1/2", 1},
    // Literal characters and grouping.
    {"a\\\\b\\{c\\}", "a\\b{c}", 1},
    {"{a{\\fArial;b}c}}{", "abc", 1},
    // Codes with values.
    {"\\fArial|b1|i0|c0|p0;x\\FArial.shx;y", "xy", 1},
    {"\\pxqc;\\pi-3,l3,t3;x", "x", 1},
    {"\\A1;x\\A2y", "xy", 1},
    {"\\C1;x\\c16711680;y\\C3z", "xyz", 1},
    {"\\H2.5;a\\H2.5x;b\\H0.7xc\\W0.8;d\\T1.1;e\\Q15;f\\Q-15.5;g", "abcdefg", 1},
    {"\\H1e2;a\\H1.5E-2x;b", "ab", 1},
    {"\\H2exy", "exy", 1},  // the 'e' starts no exponent: it is text
    {"\\H2e+y", "e+y", 1},
    {"\\H;x\\H-x", "x-x", 1},
    {"\\Q15x", "x", 1},  // \Q takes no 'x'
    {"\\H.5x;x", "x", 1, "takes no number that starts with '.'"},
    {"\\H-.y", "-.y", 1},
    // Toggles and unknown codes.
    {"\\Lx\\l\\Oy\\o\\Kz\\k", "xyz", 1},
    {"a\\Zb\\:c", "a\\Zb\\:c", 1},
    {"abc\\", "abc\\", 1, "turns a lone backslash at the end into a blank"},
    // Special characters.
    {"%%c%%d%%p %%C%%D%%P", "Ø°± Ø°±", 1},
    {"%%%d 100%% %%u %%", "%° 100%% %%u %%", 1},
    {"a%%\\Pb", "a%%\nb", 2},
    // Escapes, decoded before the codes.
    {"\\U+00B0\\U+00b0\\M+18140", "°°\uFFFD", 1},
    {"\\U+005CPx", "\nx", 2},
    {"\\U+00x \\M+9", "\\U+00x \\M+9", 1},
    {"\\U+D83D\\U+DE00", "\U0001F600", 1, "keeps the two halves of a surrogate pair"},
};

TEST(MtextFormat, Codes) {
  for (const MtextCase& c : kCases) {
    SCOPED_TRACE(std::string(c.input));
    const Formatted f = Format({c.input});
    EXPECT_EQ(f.text, c.expected);
    EXPECT_EQ(f.lines, c.lines);
    EXPECT_FALSE(f.truncated);
    EXPECT_EQ(f.invalid, 0u);
  }
}

TEST(MtextFormat, AnySplitIntoChunksReadsTheSame) {
  // Every code, escape and multi-byte character of the table cut at every
  // pair of places, as group 3 chunks may cut them.
  for (const MtextCase& c : kCases) {
    const std::string_view s = c.input;
    for (std::size_t i = 0; i <= s.size(); ++i) {
      for (std::size_t j = i; j <= s.size(); ++j) {
        SCOPED_TRACE(std::string(s) + " cut at " + std::to_string(i) + ", " + std::to_string(j));
        const Formatted f = Format({s.substr(0, i), s.substr(i, j - i), s.substr(j)});
        ASSERT_EQ(f.text, c.expected);
        ASSERT_EQ(f.lines, c.lines);
      }
    }
  }
}

TEST(MtextFormat, RandomTextReadsTheSameInAnyChunks) {
  // Random texts made of what matters to the codes, escapes and encodings,
  // each read whole and cut into chunks at random places; the line count
  // always matches the breaks in the text.
  static constexpr std::string_view kPieces[] = {"\\",   "{",        "}",
                                                 "^",    "%",        ";",
                                                 "/",    "#",        "P",
                                                 "N",    "X",        "S",
                                                 "U",    "M",        "+",
                                                 "0",    "1",        "5",
                                                 "9",    "A",        "B",
                                                 "c",    "d",        "e",
                                                 "E",    "f",        "H",
                                                 "x",    "L",        "p",
                                                 "~",    " ",        ".",
                                                 "-",    "\\U+00B0", "\\M+18140",
                                                 "%%d",  "\xC3\xA9", "\xE2\x82\xAC",
                                                 "\x80", "\xFF",     "\x95"};
  std::mt19937 random(20240611);
  const TextCodec codecs[] = {kUtf8, {CodePage::Ansi932}, {CodePage::Ansi1252}};
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    const std::size_t pieces = random() % 24;
    for (std::size_t i = 0; i < pieces; ++i) s += kPieces[random() % std::size(kPieces)];
    std::vector<std::size_t> cuts = {random() % (s.size() + 1), random() % (s.size() + 1)};
    std::sort(cuts.begin(), cuts.end());
    const std::string_view v = s;
    const TextCodec& codec = codecs[round % 3];
    SCOPED_TRACE(Hex(s) + " cut at " + std::to_string(cuts[0]) + ", " + std::to_string(cuts[1]));
    const Formatted whole = Format({v}, codec);
    const Formatted cut = Format(
        {v.substr(0, cuts[0]), v.substr(cuts[0], cuts[1] - cuts[0]), v.substr(cuts[1])}, codec);
    ASSERT_EQ(cut.text, whole.text);
    ASSERT_EQ(cut.lines, whole.lines);
    ASSERT_EQ(cut.invalid, whole.invalid);
    const auto breaks =
        static_cast<std::size_t>(std::count(whole.text.begin(), whole.text.end(), '\n'));
    ASSERT_EQ(whole.lines, whole.lines == 0 && whole.text.empty() ? 0 : breaks + 1);
  }
}

TEST(MtextFormat, InvalidBytes) {
  struct Case {
    std::vector<std::string_view> chunks;
    std::string_view expected;
    std::uint32_t invalid;
  };
  const Case cases[] = {
      {{"a\xFF"
        "b"},
       "a\uFFFDb",
       1},
      {{"a\xC3"}, "a\uFFFD", 1},        // cut off by the end of the text
      {{"a\xC3", "b"}, "a\uFFFDb", 1},  // not ended by the next chunk
      {{"a\xE2\x82", "",
        "\xAC"
        "b"},
       "a€b",
       0},  // ended two chunks later
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(std::string(c.expected)));
    const Formatted f = Format(c.chunks);
    EXPECT_EQ(f.text, c.expected);
    EXPECT_EQ(f.invalid, c.invalid);
  }
}

TEST(MtextFormat, DoubleBytePageTrailByteIsNoBackslash) {
  // In Shift-JIS 0x95 0x5C is one character; its trail byte is no code.
  const TextCodec sjis{CodePage::Ansi932};
  for (std::size_t cut = 0; cut <= 5; ++cut) {
    const std::string_view s = "a\x95\\Pb";
    SCOPED_TRACE(cut);
    const Formatted f = Format({s.substr(0, cut), s.substr(cut)}, sjis);
    EXPECT_EQ(f.text, "a\uFFFDPb");
    EXPECT_EQ(f.lines, 1u);
  }
}

TEST(MtextFormat, FullOutputTruncates) {
  struct Case {
    std::string_view input;
    std::size_t room;
    std::string_view expected;
    std::size_t lines;
    bool truncated;
  };
  const Case cases[] = {
      {"abcdef", 3, "abc", 1, true},    {"abc", 3, "abc", 1, false},
      {"abc\\Pd", 3, "abc", 1, true},  // no room for the break
      {"ab\\Pcd", 4, "ab\nc", 2, true}, {"ab\\P", 3, "ab", 1, false},
      {"x%%d", 1, "x", 1, true},        {"abc", 0, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " in " + std::to_string(c.room));
    const Formatted f = Format({c.input}, kUtf8, c.room);
    EXPECT_EQ(f.text, c.expected);
    EXPECT_EQ(f.lines, c.lines);
    EXPECT_EQ(f.truncated, c.truncated);
  }
}

// Cases in the format of tests/entities/data/mtext_cases.txt (see mtext_ezdxf.py).
struct FileCase {
  std::string name;
  std::vector<std::string> chunks;
  std::vector<std::string> lines;
};

std::vector<FileCase> ParseCases(const std::string& text) {
  std::vector<FileCase> cases;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 2 || line[1] != ' ') continue;
    const std::string value = line.substr(2);
    if (line[0] == '>')
      cases.push_back({value, {}, {}});
    else if (cases.empty())
      continue;
    else if (line[0] == '3' || line[0] == '1')
      cases.back().chunks.push_back(value);
    else if (line[0] == '=')
      cases.back().lines.push_back(value);
  }
  return cases;
}

// Every case whose lines differ from the file's, with both readings.
std::string Disagreements(const std::vector<FileCase>& cases) {
  std::string report;
  for (const FileCase& c : cases) {
    std::vector<std::string_view> chunks(c.chunks.begin(), c.chunks.end());
    const std::vector<std::string> ours = SplitLines(Format(chunks, kUtf8, 65536));
    if (ours == c.lines) continue;
    report += c.name + "\n";
    for (const std::string& l : c.lines) report += "  ezdxf: [" + l + "]\n";
    for (const std::string& l : ours) report += "  ours:  [" + l + "]\n";
  }
  return report;
}

TEST(MtextFormat, AgreesWithEzdxfOnEveryCorpusMtext) {
  const std::vector<FileCase> cases =
      ParseCases(ReadFile(std::string(DZ_SOURCE_DIR) + "/tests/entities/data/mtext_cases.txt"));
  ASSERT_FALSE(cases.empty());
  EXPECT_EQ(Disagreements(cases), "");
}

std::string FindPython() {
  if (::access("/usr/bin/python3", X_OK) == 0)
    return "/usr/bin/python3";  // Debian's, with its packages
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/python3").c_str(), X_OK) == 0) return dir + "/python3";
  return "";
}

TEST(MtextFormat, AgreesWithEzdxfOnTheTable) {
  const std::string python = FindPython();
  if (python.empty())
    GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
  ScratchDir dir;
  std::string input;
  for (const MtextCase& c : kCases)
    if (c.ezdxfDiffers == nullptr)
      input += "> " + std::string(c.input) + "\n1 " + std::string(c.input) + "\n";
  WriteFile(dir.File("cases.txt"), input);
  const ProcessResult run = RunProgram(
      python,
      {std::string(DZ_SOURCE_DIR) + "/tests/entities/mtext_ezdxf.py", dir.File("cases.txt")});
  if (run.status == 3)
    GTEST_SKIP() << "python3-ezdxf is not installed (scripts/install-deps.sh installs it)";
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<FileCase> cases = ParseCases(run.out);
  EXPECT_FALSE(cases.empty());
  EXPECT_EQ(Disagreements(cases), "");
}

}  // namespace
}  // namespace dz::test
