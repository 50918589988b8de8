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
  IndexLayerNames(t);
}

namespace {

// The first slot of a name of len (1 to kMaxLayerName) characters. Every
// character counts, so names that share their start (LAYER-1 ... LAYER-19)
// spread over the slots.
uint32_t NameSlot(const char* name, std::size_t len) {
  uint32_t h = static_cast<uint32_t>(len) * 0x9E3779B1u;
  for (std::size_t i = 0; i < len; ++i) h = (h ^ static_cast<unsigned char>(name[i])) * 0x01000193u;
  return (h ^ (h >> 15)) % LayerTable::kNameSlots;
}

bool SameName(const char* entry, const char* name, std::size_t len) {
  // len < sizeof Name, so entry[len] is inside.
  return entry[len] == '\0' && std::memcmp(entry, name, len) == 0;
}

}  // namespace

void IndexLayerNames(LayerTable& t) {
  std::memset(t.NameSlots, 0, sizeof t.NameSlots);
  for (int16_t i = 0; i < t.LayerCount; ++i) {
    const char* n = t.Entries[i].Name;
    const std::size_t len = std::strlen(n);
    if (len == 0) continue;  // found by FindLayer's own search
    for (uint32_t s = NameSlot(n, len);; s = (s + 1) % LayerTable::kNameSlots) {
      if (t.NameSlots[s] == 0) {
        t.NameSlots[s] = static_cast<uint16_t>(i + 1);
        break;
      }
      if (SameName(t.Entries[t.NameSlots[s] - 1].Name, n, len)) break;  // the first one stays
    }
  }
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
  // At most kMaxLayers of the slots are taken, so an empty one ends the
  // search.
  for (uint32_t s = NameSlot(name, len);; s = (s + 1) % LayerTable::kNameSlots) {
    const uint16_t at = t.NameSlots[s];
    if (at == 0) return 0;
    if (SameName(t.Entries[at - 1].Name, name, len)) return static_cast<int16_t>(at - 1);
  }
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
