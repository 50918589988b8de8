// The ENTITIES loop: colours, line types, skipped entities, the end of the
// section.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace dz::test {
namespace {

std::vector<Group> LineWith(std::vector<Group> extra) {
  std::vector<Group> g = {{0, "LINE"}, {8, "0"}};
  g.insert(g.end(), extra.begin(), extra.end());
  g.insert(g.end(), {{10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}});
  return g;
}

TEST(Dispatch, ColourNumbers) {
  struct Case {
    const char* colour;  // nullptr: no group 62
    uint32_t rgb;
  } cases[] = {
      {nullptr, 0},           {"7", 0x000000},  {"8", 0xFFFFFF}, {"17", 0x0000FF}, {"-3", 0x00FF00},
      {"0", 0},               {"1", 0x0000FF},  {"2", 0x00FFFF}, {"4", 0xFFFF00},  {"5", 0xFF0000},
      {"6", 0xFF00FF},        {"9", 0x000080},  {"15", 0xBFBFBF}, {"16", 0xBFBFBF}, {"255", 0xBFBFBF},
      {"-255", 0xBFBFBF},     {"12", 0x808000},
  };
  for (const Case& c : cases) {
    std::vector<Group> extra;
    if (c.colour) extra.push_back({62, c.colour});
    RunResult r = Convert(EntitiesOnly(LineWith(extra)));
    ASSERT_TRUE(r.ok) << (c.colour ? c.colour : "none");
    std::string rec = Records(r.zrg).at(0);
    EXPECT_EQ(Fields(rec).Color1, c.rgb) << (c.colour ? c.colour : "none");
    EXPECT_EQ(Fields(rec).Color2, c.rgb);
    EXPECT_EQ(Fields(rec).Color3, c.rgb);
  }
}

TEST(Dispatch, IllegalColourNamesItsOwnLine) {
  for (const char* colour : {"256", "-256", "1000"}) {
    RunResult r = Convert(EntitiesOnly(LineWith({{62, colour}})));
    EXPECT_EQ(r.messages, std::vector<std::string>{"Error 12:\nIllegal layer color\nin line 10"}) << colour;
    EXPECT_FALSE(r.targetExists);
  }
  // The colour is checked after all groups: a missing group is reported first.
  RunResult r = Convert(EntitiesOnly({{0, "LINE"}, {8, "0"}, {62, "300"}, {10, "0"}}));
  EXPECT_EQ(r.messages, std::vector<std::string>{"Error 19:\nIncomplete entity definition\nin lines 5-12"});
}

TEST(Dispatch, LineTypes) {
  struct Case {
    const char* name;
    uint16_t style;
  } cases[] = {
      {"CONTINUOUS", 2}, {"dashed", 4}, {"Hidden", 4}, {"CENTER", 4}, {"PHANTOM", 4}, {"DOT", 6},
      {"DASHDOT", 6},    {"BORDER", 6}, {"DIVIDE", 8}, {"BYLAYER", 5}, {"MYTYPE", 5}, {"BYBLOCK", 0},
      {"DOT2", 5},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(EntitiesOnly(LineWith({{6, c.name}})));
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(Fields(Records(r.zrg).at(0)).LineType, c.style) << c.name;
  }
}

TEST(Dispatch, UnsupportedEntitiesAreSkipped) {
  RunResult r = Convert(EntitiesOnly({{0, "DIMENSION"},
                                      {8, "0"},
                                      {10, "x"},
                                      {10, "y"},
                                      {0, "3DFACE"},
                                      {62, "9999"},
                                      {0, "MTEXT"},
                                      {1, "text"},
                                      {0, "SEQEND"},
                                      {0, "VERTEX"},
                                      {0, "EOB"},
                                      {0, "LWPOLYLINE"},
                                      {90, "2"}}));
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  EXPECT_EQ(r.zrg.size(), 796u);
}

TEST(Dispatch, EndOfTheSection) {
  const std::vector<Group> start = {{0, "SECTION"}, {2, "ENTITIES"}};
  auto with = [&](std::vector<Group> rest) {
    std::vector<Group> g = start;
    g.insert(g.end(), rest.begin(), rest.end());
    return Dxf(g);
  };
  struct Case {
    const char* what;
    std::string dxf;
    const char* message;
  } cases[] = {
      {"EOF missing after ENDSEC", with({{0, "ENDSEC"}}), "Error 7:\nUnexpected end of input file"},
      {"something else after ENDSEC", with({{0, "ENDSEC"}, {0, "LINE"}}), "Error 10:\nIncorrect group\nin lines 7-8"},
      {"EOF in a group of code 2", with({{0, "ENDSEC"}, {2, "EOF"}}), "Error 10:\nIncorrect group\nin lines 7-8"},
      {"no ENDSEC: EOF is skipped as an entity", with({{0, "EOF"}}), "Error 7:\nUnexpected end of input file"},
      {"first group not code 0", with({{8, "0"}}), "Error 10:\nIncorrect group\nin lines 5-6"},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(c.dxf);
    EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.what;
    EXPECT_FALSE(r.targetExists) << c.what;
  }
  RunResult trailing = Convert(with({{0, "ENDSEC"}, {0, "EOF"}}) + "garbage after the end\n");
  EXPECT_TRUE(trailing.ok);
}

}  // namespace
}  // namespace dz::test
