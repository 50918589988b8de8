#include "support/modern_support.h"

#include <cstdint>

namespace dz::test {

namespace {

void Append(std::vector<Group>& to, const std::vector<Group>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::string ModernDxf(const ModernParts& parts) {
  std::vector<Group> g;
  if (!parts.version.empty()) {
    Append(g, {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, parts.version}});
    Append(g, parts.header);
    Append(g, {{0, "ENDSEC"}});
  }
  if (!parts.tables.empty()) {
    Append(g, {{0, "SECTION"}, {2, "TABLES"}});
    Append(g, parts.tables);
    Append(g, {{0, "ENDSEC"}});
  }
  if (!parts.blocks.empty()) {
    Append(g, {{0, "SECTION"}, {2, "BLOCKS"}});
    Append(g, parts.blocks);
    Append(g, {{0, "ENDSEC"}});
  }
  Append(g, {{0, "SECTION"}, {2, "ENTITIES"}});
  Append(g, parts.entities);
  Append(g, {{0, "ENDSEC"}, {0, "EOF"}});
  return Dxf(g);
}

std::vector<Group> Table(const std::string& name, const std::vector<std::vector<Group>>& entries) {
  std::vector<Group> g = {{0, "TABLE"},
                          {2, name},
                          {5, "2"},
                          {102, "{ACAD_XDICTIONARY"},
                          {360, "1F"},
                          {102, "}"},
                          {330, "0"},
                          {100, "AcDbSymbolTable"},
                          {70, std::to_string(entries.size())}};
  for (const std::vector<Group>& e : entries) Append(g, e);
  Append(g, {{0, "ENDTAB"}});
  return g;
}

std::vector<Group> LayerEntry(const std::string& name, const std::string& colour,
                              const std::string& flags, const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "LAYER"},
                          {5, "10"},
                          {330, "2"},
                          {100, "AcDbSymbolTableRecord"},
                          {100, "AcDbLayerTableRecord"},
                          {2, name},
                          {70, flags},
                          {62, colour},
                          {6, "Continuous"}};
  Append(g, more);
  return g;
}

std::vector<Group> ModernLine(const std::string& x1, const std::string& y1, const std::string& x2,
                              const std::string& y2, const std::vector<Group>& more,
                              const std::string& layer) {
  std::vector<Group> g = {{0, "LINE"}, {5, "2A"}, {330, "1F"}, {100, "AcDbEntity"}, {8, layer}};
  Append(g, more);
  Append(g, {{100, "AcDbLine"}, {10, x1}, {20, y1}, {30, "0"}, {11, x2}, {21, y2}, {31, "0"}});
  return g;
}

std::vector<Group> ModernBlock(const std::string& name, const std::vector<Group>& entities) {
  std::vector<Group> g = {
      {0, "BLOCK"}, {5, "20"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "0"},  {100, "AcDbBlockBegin"},
      {2, name},    {70, "0"}, {10, "0"},   {20, "0"},           {30, "0"}, {3, name},
      {1, ""}};
  Append(g, entities);
  Append(g, {{0, "ENDBLK"},
             {5, "21"},
             {330, "1F"},
             {100, "AcDbEntity"},
             {8, "0"},
             {100, "AcDbBlockEnd"}});
  return g;
}

std::vector<Group> ModernInsert(const std::string& name, const std::string& x, const std::string& y,
                                const std::vector<Group>& more, const std::string& layer) {
  std::vector<Group> g = {{0, "INSERT"}, {5, "30"},
                          {330, "1F"},   {100, "AcDbEntity"},
                          {8, layer},    {100, "AcDbBlockReference"},
                          {2, name},     {10, x},
                          {20, y},       {30, "0"}};
  Append(g, more);
  return g;
}

std::vector<ZrgRecord> RecordsOf(const std::string& zrg) {
  const std::vector<uint8_t> bytes(zrg.begin(), zrg.end());
  return ParseZrg(bytes).Records;
}

void ExpectSkippedFault(const std::vector<Group>& entity, Error error) {
  std::vector<Group> entities = entity;
  Append(entities, ModernLine("0", "0", "1", "0"));
  const RunResult r = Convert(ModernDxf({.entities = entities}), {.inMemory = true});
  ASSERT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages.back());
  EXPECT_EQ(RecordsOf(r.zrg).size(), 1u);
  ASSERT_EQ(r.report->FaultCount, 1u);
  EXPECT_EQ(r.report->Faults[0].error, error);
}

}  // namespace dz::test
