// Table-driven reading of groups: what ReadGroups does with a handler's table
// (repeats, the ways of taking a value, actions, skipped groups, the missing
// group check), and the required groups of every entity that has a table.
#include "core/group_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/group_reader.h"
#include "platform/memfs/mem_files.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

// A run whose reader stands after the code 0 group that opens the given
// definition, at line 2, as a handler finds it.
class TableFixture {
 public:
  explicit TableFixture(const std::vector<Group>& definition) : run(hooks, files) {
    std::vector<Group> all = definition;
    all.push_back({0, "EOF"});
    files.Put("/mem/IN.DXF", Dxf(all));
    run.reader.InputHandle = files.OpenRead("/mem/IN.DXF");
    InstallFreshReaderState(run);
    ReadGroup(run);
  }

  // Runs read; the message it reported, or "" when it returned.
  template <class Read>
  std::string Message(Read read) {
    try {
      read();
      return "";
    } catch (const RunAborted&) {
      return hooks.messages.empty() ? "?" : hooks.messages.back();
    }
  }

  RecordingHooks hooks;
  MemFiles files;
  Conversion run;
};

// Gathers every occurrence of a repeated field, as a list of vertices would.
void GatherOccurrence(Conversion&, FieldValue& value, void* context) {
  static_cast<std::vector<double>*>(context)->push_back(value.number);
}

constexpr GroupField kFields[] = {
    {10, Take::Length, Need::Required},
    {50, Take::Angle},
    {41, Take::Double},
    {70, Take::Int},
    {2, Take::Text},
    {6, Take::Present},
    {42, Take::Double, Need::Repeated, GatherOccurrence},
};

TEST(GroupTable, EachWayOfTakingAValue) {
  TableFixture f({{0, "THING"},
                  {10, "2"},
                  {50, "-360"},
                  {41, "1.5"},
                  {70, "-7"},
                  {2, "NAME OF"},
                  {6, "x"},
                  {99, "not in the table"}});
  Groups g(kFields);
  EXPECT_EQ(f.Message([&] { ReadDefinitionGroups(f.run, g, Error::IncompleteEntity); }), "");
  EXPECT_EQ(g.Number(10), 2 * kUnitFactor);  // a length takes the unit factor
  EXPECT_EQ(g.Number(50), -360.0);           // an angle stays in degrees
  EXPECT_EQ(g.Number(41), 1.5);
  EXPECT_EQ(g.Int(70), -7);
  EXPECT_EQ(g.text.View(), "NAME");  // the first word
  EXPECT_TRUE(g.Seen(6));
  EXPECT_EQ(g.LineOf(10), 4);  // the value line
  EXPECT_FALSE(g.Seen(42));
  EXPECT_EQ(g.Number(42, 9.0), 9.0);
  EXPECT_EQ(f.run.reader.KeywordIndex, KwEOF);  // stops at the next code 0 group, looked up
}

TEST(GroupTable, ARepeatedFieldTakesEveryOccurrence) {
  TableFixture f({{0, "THING"}, {10, "0"}, {42, "1"}, {42, "2"}, {42, "3"}});
  Groups g(kFields);
  std::vector<double> gathered;
  g.context = &gathered;
  EXPECT_EQ(f.Message([&] { ReadDefinitionGroups(f.run, g, Error::IncompleteEntity); }), "");
  EXPECT_EQ(gathered, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(g.Number(42), 3.0);
  EXPECT_EQ(g.LineOf(42), 10);  // the last one's
}

TEST(GroupTable, Refusals) {
  struct Case {
    const char* what;
    std::vector<Group> groups;
    Error missing;
    const char* message;
  } cases[] = {
      {"a group twice names both code lines",
       {{0, "THING"}, {10, "0"}, {70, "1"}, {10, "1"}},
       Error::IncompleteEntity,
       "Error 13:\nGroup appears twice\nat lines 3 and 7"},
      {"a repeat is refused before its value is read",
       {{0, "THING"}, {10, "0"}, {10, "x"}},
       Error::IncompleteEntity,
       "Error 13:\nGroup appears twice\nat lines 3 and 5"},
      {"an angle below -360",
       {{0, "THING"}, {10, "0"}, {50, "-360.001"}},
       Error::IncompleteEntity,
       "Error 21:\nIllegal value in line 6"},
      {"an angle above 720",
       {{0, "THING"}, {10, "0"}, {50, "720.5"}},
       Error::IncompleteEntity,
       "Error 21:\nIllegal value in line 6"},
      {"720 is still an angle, and a missing group the table's error",
       {{0, "THING"}, {50, "720"}},
       Error::IncompleteBlock,
       "Error 18:\nIncomplete block definition\nin lines 1-4"},
      {"not an integer",
       {{0, "THING"}, {10, "0"}, {70, "x1"}},
       Error::IncompleteEntity,
       "Error 4:\nNot an integer value\nin line 6"},
      {"not a number",
       {{0, "THING"}, {10, "zero"}},
       Error::IncompleteEntity,
       "Error 5:\nNot a double value\nin line 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableFixture f(c.groups);
    Groups g(kFields);
    EXPECT_EQ(f.Message([&] { ReadDefinitionGroups(f.run, g, c.missing); }), c.message);
  }
}

// Every required group of an entity, left out in turn, is Error 19 over the
// whole entity: from its code 0 line (5, after the ENTITIES header) to the
// line before the ENDSEC that ends it.
TEST(GroupTable, EveryEntityRefusesEachMissingRequiredGroup) {
  struct Case {
    std::vector<Group> entity;
    std::vector<int> required;
  } cases[] = {
      {{{0, "SOLID"},
        {8, "0"},
        {10, "0"},
        {20, "0"},
        {11, "1"},
        {21, "0"},
        {12, "0"},
        {22, "1"},
        {13, "1"},
        {23, "1"}},
       {8, 10, 20, 11, 21, 12, 22, 13, 23}},
      {{{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "A"}, {50, "10"}, {71, "2"}},
       {8, 10, 20, 40, 1}},
      {{{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}}, {8, 10, 20, 11, 21}},
      {{{0, "POINT"}, {8, "0"}, {10, "0"}, {20, "0"}}, {8, 10, 20}},
      {{{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}}, {8, 10, 20, 40}},
      {{{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}},
       {8, 10, 20, 40, 50, 51}},
  };
  for (const Case& c : cases) {
    for (const int code : c.required) {
      SCOPED_TRACE(c.entity[0].value + " without " + std::to_string(code));
      std::vector<Group> groups;
      for (const Group& g : c.entity)
        if (g.code != code) groups.push_back(g);
      const std::string last = std::to_string(4 + 2 * groups.size());
      EXPECT_REPORT(Convert(EntitiesOnly(groups)),
                    "Error 19:\nIncomplete entity definition\nin lines 5-" + last);
    }
  }
}

}  // namespace
}  // namespace dz::test

namespace dz::test {
namespace {

// The look-up of a table's codes agrees with a search of the table, for
// tables of every length (codes past the index, a code twice: the first
// field), and still when far more tables are used than the index holds, in
// an order that reuses every set of it. An empty table, and one too long,
// are searched.
TEST(GroupTable, FieldLookUpAgreesWithASearchOfTheTable) {
  constexpr std::size_t kTables = 300;
  std::vector<std::vector<GroupField>> tables(kTables);
  for (std::size_t t = 0; t < kTables; ++t) {
    const std::size_t n = t % 140;  // up to past the longest indexed table
    for (std::size_t i = 0; i < n; ++i)
      tables[t].push_back({static_cast<int16_t>((i * 37 + t) % 1100 - 3), Take::Present});
    if (n > 2) tables[t].push_back(tables[t][1]);  // a code twice
  }
  auto index = std::make_unique<FieldIndex>();
  for (int round = 0; round < 3; ++round) {
    for (std::size_t k = 0; k < kTables; ++k) {
      const std::size_t t = (k * 7 + static_cast<std::size_t>(round)) % kTables;
      const std::span<const GroupField> fields = tables[t];
      const FieldIndex::Entry* entry = FieldsByCode(*index, fields, false, false);
      const int8_t* byCode = entry ? entry->Field : nullptr;
      if (fields.empty() || fields.size() > FieldIndex::kMaxFields) {
        EXPECT_EQ(byCode, nullptr);
        continue;
      }
      ASSERT_NE(byCode, nullptr);
      for (int code = 0; code < FieldIndex::kCodes; ++code) {
        int first = -1;
        for (std::size_t i = 0; i < fields.size() && first < 0; ++i)
          if (fields[i].code == code) first = static_cast<int>(i);
        ASSERT_EQ(byCode[code], first) << "table " << t << " code " << code;
      }
    }
  }
}

}  // namespace
}  // namespace dz::test
