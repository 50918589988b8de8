// The LAYER table and what entities inherit from it.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace dz::test {
namespace {

std::vector<Group> Layer(const std::string& name, const std::string& color, const std::string& lineType) {
  return {{0, "LAYER"}, {2, name}, {70, "0"}, {62, color}, {6, lineType}};
}

// A TABLES section with a LAYER table of the given entries, then one LINE on
// the given layer.
std::string WithLayers(const std::vector<std::vector<Group>>& layers, const std::string& lineLayer,
                       const std::string& count = "") {
  std::vector<Group> g = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},
                          {70, count.empty() ? std::to_string(layers.size()) : count}};
  for (const auto& l : layers) g.insert(g.end(), l.begin(), l.end());
  g.insert(g.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, lineLayer},
                     {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {0, "ENDSEC"}, {0, "EOF"}});
  return Dxf(g);
}

struct LineStyle {
  uint16_t layer;
  uint32_t color;
  uint16_t lineType;
};

LineStyle FirstRecord(const RunResult& r) {
  std::vector<std::string> records = Records(r.zrg);
  if (records.empty()) return {999, 999, 999};
  return {Fields(records[0]).LayerIndex, Fields(records[0]).Color1, Fields(records[0]).LineType};
}

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kBlack = 0;

TEST(LayerTable, EntriesGiveColourAndLineStyle) {
  struct Case {
    const char* what;
    std::string dxf;
    LineStyle expected;
  } cases[] = {
      {"WALLS red dashed", WithLayers({Layer("WALLS", "1", "DASHED")}, "WALLS"), {1, kRed, 4}},
      {"layer 0 redefined", WithLayers({Layer("0", "3", "CONTINUOUS")}, "0"), {0, kGreen, 2}},
      {"names are case-sensitive", WithLayers({Layer("WALLS", "1", "DASHED"), Layer("walls", "5", "DOT")}, "walls"),
       {2, kBlue, 6}},
      {"unknown layer is layer 0", WithLayers({Layer("WALLS", "1", "DASHED")}, "ROOF"), {0, kBlack, 0}},
      {"colour 0 takes layer 0's", WithLayers({Layer("0", "5", "CONTINUOUS"), Layer("A", "0", "HIDDEN")}, "A"),
       {1, kBlue, 4}},
      {"BYBLOCK takes layer 0's style", WithLayers({Layer("0", "1", "DOT"), Layer("A", "2", "BYBLOCK")}, "A"),
       {1, 0x00FFFF, 6}},
      {"switched-off layer", WithLayers({Layer("OFF", "-5", "CONTINUOUS")}, "OFF"), {1, kBlue, 2}},
      {"first of two equal names", WithLayers({Layer("A", "1", "DOT"), Layer("A", "3", "DOT")}, "A"), {1, kRed, 6}},
      {"line type in lower case", WithLayers({Layer("A", "1", "dashed")}, "A"), {1, kRed, 4}},
  };
  for (const Case& c : cases) {
    RunResult r = Convert(c.dxf);
    ASSERT_TRUE(r.ok) << c.what << ": " << (r.messages.empty() ? "" : r.messages[0]);
    LineStyle s = FirstRecord(r);
    EXPECT_EQ(s.layer, c.expected.layer) << c.what;
    EXPECT_EQ(s.color, c.expected.color) << c.what;
    EXPECT_EQ(s.lineType, c.expected.lineType) << c.what;
  }
}

TEST(LayerTable, OtherTablesAreSkippedUnchecked) {
  std::string dxf = Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "x"}, {0, "LTYPE"},
                         {2, "DASHED"}, {49, "nonsense"}, {0, "SECTION"}, {0, "ENDTAB"}, {0, "TABLE"}, {2, "STYLE"},
                         {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
  RunResult r = Convert(dxf);
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
}

TEST(LayerTable, Errors) {
  std::vector<std::vector<Group>> many;
  for (int i = 1; i <= 256; ++i) many.push_back(Layer(std::string("L").append(std::to_string(i)), "1", "DOT"));
  std::vector<std::vector<Group>> fits(many.begin(), many.end() - 1);
  fits.push_back(Layer("0", "2", "DOT"));  // 255 layers and layer 0: 256 entries

  struct Case {
    const char* what;
    std::string dxf;
    const char* message;
  } cases[] = {
      {"count 0", WithLayers({Layer("A", "1", "DOT")}, "A", "0"), "Error 6:\nIllegal number of layers\nin line 10"},
      {"count 300", WithLayers({Layer("A", "1", "DOT")}, "A", "300"), "Error 6:\nIllegal number of layers\nin line 10"},
      {"count not a number", WithLayers({Layer("A", "1", "DOT")}, "A", "many"),
       "Error 4:\nNot an integer value\nin line 10"},
      {"257 entries", WithLayers(many, "A", "256"), "Error 6:\nIllegal number of layers\nin line 2572"},
      {"missing group 6", WithLayers({{{0, "LAYER"}, {2, "A"}, {70, "0"}, {62, "1"}}}, "A"),
       "Error 17:\nIncomplete layer definition\nin lines 11-18"},
      {"group twice", WithLayers({{{0, "LAYER"}, {2, "A"}, {70, "0"}, {2, "B"}, {62, "1"}, {6, "DOT"}}}, "A"),
       "Error 13:\nGroup appears twice\nat lines 13 and 17"},
      {"name of 32 characters", WithLayers({Layer(std::string(32, 'N'), "1", "DOT")}, "A"),
       "Error 14:\nName too long in line 14"},
      {"colour 256", WithLayers({Layer("A", "256", "DOT")}, "A"), "Error 12:\nIllegal layer color\nin line 18"},
      {"colour not a number", WithLayers({Layer("A", "red", "DOT")}, "A"), "Error 4:\nNot an integer value\nin line 18"},
      {"no entry", WithLayers({}, "A", "1"), "Error 10:\nIncorrect group\nin lines 11-12"},
      {"entry ended by another keyword", WithLayers({Layer("A", "1", "DOT"), {{0, "LTYPE"}}}, "A"),
       "Error 10:\nIncorrect group\nin lines 21-22"},
      {"table name not in group 2", Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {3, "LAYER"}}),
       "Error 10:\nIncorrect group\nin lines 7-8"},
      {"not TABLE", Dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "LAYER"}}), "Error 10:\nIncorrect group\nin lines 5-6"},
  };
  for (const Case& c : cases) {
    EXPECT_REPORT(Convert(c.dxf), c.message) << c.what;
  }
  RunResult r = Convert(WithLayers(fits, "L1"));
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  RunResult name31 =
      Convert(WithLayers({Layer(std::string(31, 'N'), "1", "DOT")}, std::string(31, 'N')));
  ASSERT_TRUE(name31.ok);
  EXPECT_EQ(FirstRecord(name31).layer, 1);
}

}  // namespace
}  // namespace dz::test
