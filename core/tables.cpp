// The HEADER section (skipped) and the TABLES section, of which only the
// LAYER table is read. Other tables are skipped up to their ENDTAB unchecked.
#include "core/tables.h"

#include <cstring>

#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/errors.h"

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

void ReadLayerTable(Conversion& run) {
  GroupReader& r = run.reader;
  LayerTable& table = run.layers;

  ReadGroup(run);
  ParseInt(run);
  if (r.GroupCode != 70) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  if (r.IntValue < 1 || r.IntValue > kMaxLayers) ReportError(run, Error::IllegalLayerCount, GroupLines(run));

  ReadGroup(run);
  LookupKeyword(run);
  if (r.GroupCode != 0 || r.KeywordIndex != KwLAYER) ReportError(run, Error::IncorrectGroup, GroupLines(run));

  int next = 1;
  for (;;) {
    // Name, flags, colour and line type are all required.
    int32_t seen[4];
    ClearSeenLines(seen, 4);
    const int32_t firstLine = r.LineCount - 1;
    LayerEntry entry;
    for (;;) {
      ReadGroup(run);
      if (r.GroupCode == 0) {
        LookupKeyword(run);
        break;
      }
      switch (r.GroupCode) {
        case 2:
          MarkSeen(run, seen[0]);
          if (r.GroupValueLength > kMaxLayerName) ReportError(run, Error::NameTooLong, GroupLines(run));
          std::memset(entry.Name, 0, sizeof entry.Name);
          std::memcpy(entry.Name, r.GroupValue, static_cast<std::size_t>(r.GroupValueLength));
          break;
        case 70:
          MarkSeen(run, seen[1]);
          break;
        case 62:
          MarkSeen(run, seen[2]);
          ParseInt(run);
          entry.Color = ResolveColor(run, r.IntValue, seen[2], 0);
          break;
        case 6:
          MarkSeen(run, seen[3]);
          entry.LineStyle = ResolveLineType(run, r.GroupValue, seen[3], 0);
          break;
        default:
          break;
      }
    }
    if (!AllSeen(seen, 4)) ReportError(run, Error::IncompleteLayer, DefinitionLines(run, firstLine));

    if (std::strcmp(entry.Name, "0") == 0) {
      table.Entries[0] = entry;
    } else {
      if (next >= kMaxLayers) ReportError(run, Error::IllegalLayerCount, GroupLines(run));
      table.Entries[next++] = entry;
    }

    if (r.KeywordIndex == KwENDTAB) {
      table.LayerCount = static_cast<int16_t>(next);
      return;
    }
    if (r.KeywordIndex != KwLAYER) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  }
}

}  // namespace dz
