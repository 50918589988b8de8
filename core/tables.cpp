// The HEADER section (skipped) and the TABLES section, of which only the
// LAYER table is read. Other tables are skipped up to their ENDTAB unchecked.
#include "core/tables.h"

#include <cstring>

#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"

namespace dz {

void ReadHeaderSection(Conversion& run) {
  do {
    ReadGroup(run);
    LookupKeyword(run);
  } while (run.reader.GroupCode != 0);
  if (run.reader.KeywordIndex != KwENDSEC) ReportError(run, Error::IncorrectGroup, GroupLines(run));
}

void ReadTablesSection(Conversion& run) {
  GroupReader& r = run.reader;
  for (;;) {
    ReadGroup(run);
    LookupKeyword(run);
    if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    if (r.KeywordIndex == KwENDSEC) return;
    if (r.KeywordIndex != KwTABLE) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    ReadGroup(run);
    LookupKeyword(run);
    if (r.GroupCode != 2) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    if (r.KeywordIndex == KwLAYER) {
      ReadLayerTable(run);
    } else {
      do {
        ReadGroup(run);
        LookupKeyword(run);
      } while (r.GroupCode != 0 || r.KeywordIndex != KwENDTAB);
    }
  }
}

namespace {

void CheckLayerName(Conversion& run, FieldValue&, void*) {
  if (run.reader.GroupValueLength > kMaxLayerName)
    ReportError(run, Error::NameTooLong, GroupLines(run));
}

// The colour is refused on its own line at once; it is resolved when the
// layer is complete, with the same result.
void CheckLayerColor(Conversion& run, FieldValue& value, void*) {
  const int16_t colour = value.integer;
  if (colour != 0 && (colour < -255 || colour > 255))
    ReportError(run, Error::IllegalLayerColor, Line(value.line));
}

// The line style, resolved while the name is the current value.
void ResolveLayerLineType(Conversion& run, FieldValue& value, void*) {
  value.integer = ResolveLineType(run, run.reader.GroupValue, value.line, 0);
}

// Name, flags, colour and line type are all required.
constexpr GroupField kLayerFields[] = {{2, Take::Text, Need::Required, CheckLayerName},
                                       {70, Take::Present, Need::Required},
                                       {62, Take::Int, Need::Required, CheckLayerColor},
                                       {6, Take::Present, Need::Required, ResolveLayerLineType}};

}  // namespace

void ReadLayerTable(Conversion& run) {
  GroupReader& r = run.reader;
  LayerTable& table = run.layers;

  ReadGroup(run);
  ParseInt(run);
  if (r.GroupCode != 70) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  if (r.IntValue < 1 || r.IntValue > kMaxLayers)
    ReportError(run, Error::IllegalLayerCount, GroupLines(run));

  ReadGroup(run);
  LookupKeyword(run);
  if (r.GroupCode != 0 || r.KeywordIndex != KwLAYER)
    ReportError(run, Error::IncorrectGroup, GroupLines(run));

  int next = 1;
  for (;;) {
    Groups g(kLayerFields);
    ReadDefinitionGroups(run, g, Error::IncompleteLayer);
    LayerEntry entry;
    std::memcpy(entry.Name, g.text.data, static_cast<std::size_t>(g.text.length));
    entry.Color = ResolveColor(run, g.Int(62), g.LineOf(62), 0);
    entry.LineStyle = g.Int(6);

    if (std::strcmp(entry.Name, "0") == 0) {
      table.Entries[0] = entry;
    } else {
      if (next >= kMaxLayers) ReportError(run, Error::IllegalLayerCount, GroupLines(run));
      table.Entries[next++] = entry;
    }

    if (r.KeywordIndex == KwENDTAB) {
      table.LayerCount = static_cast<int16_t>(next);
      IndexLayerNames(table);
      return;
    }
    if (r.KeywordIndex != KwLAYER) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  }
}

}  // namespace dz
