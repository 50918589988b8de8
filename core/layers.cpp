// The layer table, colours and line types.
#include "core/layers.h"

#include <cstring>

#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/modern_attributes.h"

namespace dz {

#define DZ_RGB(r, g, b) \
  (static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16))
const uint32_t ColorTable[16] = {
    DZ_RGB(191, 191, 191), DZ_RGB(255, 0, 0), DZ_RGB(255, 255, 0), DZ_RGB(0, 255, 0),
    DZ_RGB(0, 255, 255),   DZ_RGB(0, 0, 255), DZ_RGB(255, 0, 255), DZ_RGB(0, 0, 0),
    DZ_RGB(255, 255, 255), DZ_RGB(128, 0, 0), DZ_RGB(128, 128, 0), DZ_RGB(0, 128, 0),
    DZ_RGB(0, 128, 128),   DZ_RGB(0, 0, 128), DZ_RGB(128, 0, 128), DZ_RGB(191, 191, 191),
};
#undef DZ_RGB

const LineTypeName LineTypeTable[10] = {
    {"CONTINUOUS", 2}, {"DASHED", 4},  {"HIDDEN", 4}, {"CENTER", 4}, {"PHANTOM", 4},
    {"DOT", 6},        {"DASHDOT", 6}, {"BORDER", 6}, {"DIVIDE", 8}, {"BYBLOCK", 0},
};

void ResetLayerTable(Conversion& run) {
  LayerTable& t = run.layers;
  t.LayerCount = 1;
  std::memset(t.Entries[0].Name, 0, sizeof t.Entries[0].Name);
  t.Entries[0].Name[0] = '0';
  t.Entries[0].LineStyle = 0;
  t.Entries[0].Color = 0;
}

int16_t FindLayer(Conversion& run) {
  const LayerTable& t = run.layers;
  const char* name = run.reader.GroupValue;
  const std::size_t len = static_cast<std::size_t>(run.reader.GroupValueLength);
  if (len > static_cast<std::size_t>(kMaxLayerName)) return 0;
  if (len == 0) {
    for (int16_t i = 0; i < t.LayerCount; ++i)
      if (t.Entries[i].Name[0] == '\0') return i;
    return 0;
  }
  // Names such as LAYER-1 ... LAYER-19 share their start: the last character
  // and the terminator tell most of them apart before the comparison.
  const char first = name[0];
  const char last = name[len - 1];
  for (int16_t i = 0; i < t.LayerCount; ++i) {
    const char* n = t.Entries[i].Name;  // len < sizeof Name, so n[len] is inside
    if (n[0] == first && n[len] == '\0' && n[len - 1] == last && std::memcmp(n, name, len) == 0)
      return i;
  }
  return 0;
}

uint32_t ResolveColor(Conversion& run, int32_t colour, int32_t colourSeen, int16_t layerIndex) {
  if (colourSeen == 0) return run.layers.Entries[layerIndex].Color;
  if (colour == 0) {
    if (run.byBlock.ByBlockColorActive == 1) return run.byBlock.ByBlockColor;
    return run.layers.Entries[layerIndex].Color;
  }
  if (colour < -255 || colour > 255) {
    // BYLAYER written out is what the modern reader takes.
    if (colour == 256) run.report.Hint = ReadHint::ByLayerColour;
    // The message names the colour's own line.
    ReportError(run, Error::IllegalLayerColor, Line(colourSeen));
  }
  const int32_t magnitude = colour < 0 ? -colour : colour;
  return ColorTable[magnitude % 16];
}

int16_t ResolveLineType(Conversion& run, char* name, int32_t lineTypeSeen, int16_t layerIndex) {
  if (lineTypeSeen == 0) return run.layers.Entries[layerIndex].LineStyle;
  for (char* p = name; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  int16_t style = 5;
  for (const LineTypeName& entry : LineTypeTable) {
    if (std::strcmp(entry.Name, name) == 0) {
      style = entry.LineStyle;
      break;
    }
  }
  if (style != 0) return style;
  if (run.byBlock.ByBlockLineTypeActive == 1) return run.byBlock.ByBlockLineStyle;
  return run.layers.Entries[layerIndex].LineStyle;
}

bool ReadCommonGroup(Conversion& run, EntityAttributes& a) {
  GroupReader& r = run.reader;
  switch (r.GroupCode) {
    case 8:
      MarkSeen(run, a.LayerSeen);
      a.LayerIndex = FindLayer(run);
      return true;
    case 6:
      MarkSeen(run, a.LineTypeSeen);
      std::memcpy(a.LineTypeName, r.GroupValue, static_cast<std::size_t>(r.GroupValueLength) + 1);
      return true;
    case 62:
      MarkSeen(run, a.ColorSeen);
      ParseInt(run);
      a.ColorNumber = r.IntValue;
      return true;
    default:
      return false;
  }
}

void ApplyCommonAttributes(Conversion& run, EntityAttributes& a) {
  RecordBuffer& record = run.record;
  if (run.drawing.Modern) {
    const ResolvedAttributes resolved = ResolveModernAttributes(run, a);
    record.LayerIndex = resolved.Layer;
    SetRecordColor(record, resolved.Color);
    record.LineType = static_cast<uint16_t>(resolved.LineStyle);
    record.LineWidth = resolved.LineWidth;
    return;
  }
  const uint32_t color = ResolveColor(run, a.ColorNumber, a.ColorSeen, a.LayerIndex);
  const int16_t style = ResolveLineType(run, a.LineTypeName, a.LineTypeSeen, a.LayerIndex);
  record.LayerIndex = static_cast<uint16_t>(a.LayerIndex);
  SetRecordColor(record, color);
  record.LineType = static_cast<uint16_t>(style);
}

}  // namespace dz
