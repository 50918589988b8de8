// The layer table, colours and line types, and the groups every entity has
// (layer 8, line type 6, colour 62) as its handler reads them.
#pragma once

#include <cstdint>

#include "core/limits.h"

namespace dz {

struct Conversion;

struct LayerEntry {
  char Name[kMaxLayerName + 1] = {};
  int16_t LineStyle = 0;
  uint32_t Color = 0;
};

struct LayerTable {
  LayerEntry Entries[kMaxLayers];
  int16_t LayerCount = 1;
  // Where each named layer is, by a hash of its name: the index of its
  // first entry plus one, 0 for an empty slot; made anew whenever the
  // entries change (IndexLayerNames). An entry of the same name further on
  // is never found, as when the entries are searched in order.
  static constexpr int kNameSlots = 2 * kMaxLayers;
  uint16_t NameSlots[kNameSlots] = {};
};

// The colour and line type that an INSERT gives to BYBLOCK entities.
struct ByBlockState {
  int16_t ByBlockColorActive = 0;
  uint32_t ByBlockColor = 0;
  int16_t ByBlockLineTypeActive = 0;
  int16_t ByBlockLineStyle = 0;
};

extern const uint32_t ColorTable[16];
struct LineTypeName {
  const char* Name;
  int16_t LineStyle;
};
extern const LineTypeName LineTypeTable[10];

void ResetLayerTable(Conversion& run);
// Makes the look-up of the layers' names for the entries as they are now.
void IndexLayerNames(LayerTable& t);
// The index of the layer named GroupValue, 0 when there is none.
int16_t FindLayer(Conversion& run);
// colourSeen is the value line of group 62, 0 when the definition has none;
// Error 12 names that line.
uint32_t ResolveColor(Conversion& run, int32_t colour, int32_t colourSeen, int16_t layerIndex);
// Turns name to upper case in place.
int16_t ResolveLineType(Conversion& run, char* name, int32_t lineTypeSeen, int16_t layerIndex);

// Groups 8, 6 and 62 of an entity as its handler reads them.
struct EntityAttributes {
  int32_t LayerSeen = 0;
  int32_t LineTypeSeen = 0;
  int32_t ColorSeen = 0;
  int16_t LayerIndex = 0;
  int32_t ColorNumber = 0;
  char LineTypeName[kLineBufferSize] = {};

  // Read by the modern reader only (core/modern_attributes.h).
  int32_t TrueColorSeen = 0;
  int32_t TrueColor = 0;
  int32_t LineWeightSeen = 0;
  int16_t LineWeight = -1;
  int32_t InvisibleSeen = 0;
  int32_t PaperSpaceSeen = 0;
  bool Invisible = false;
  bool PaperSpace = false;
  int32_t ExtrusionSeen[3] = {};
  double Extrusion[3] = {0.0, 0.0, 1.0};
  bool ElevationSeen = false;  // group 30
  double Elevation = 0.0;      // mm
  bool Elevation38Seen = false;
  double Elevation38 = 0.0;  // mm
};

// When the current group is 8, 6 or 62: the duplicate check, the value kept,
// and true. Otherwise false.
bool ReadCommonGroup(Conversion& run, EntityAttributes& attributes);
// After BeginRecord: LayerIndex, Color1 to Color3 and LineType of the record
// from the entity's attributes.
void ApplyCommonAttributes(Conversion& run, EntityAttributes& attributes);

}  // namespace dz
