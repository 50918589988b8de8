// The modern reader's tables: layers (up to kMaxModernLayers, names of up to
// 255 characters compared without regard to ASCII case, colour with its
// sign for "off", true colour, lineweight, frozen flag and line type) and
// line types (their dash patterns give the ZRG line style of names the
// converter's own table lacks), with the HEADER and TABLES sections that
// fill them, and the BYBLOCK values of the insert being expanded.
//
// Layer table limit: a drawing with more than kMaxModernLayers (4096) layers,
// layer "0" included, fails with Error 6 at the layer entry that is one too
// many. An entity on a layer that the table lacks gets a layer of its own
// with the default attributes (while there is room; layer "0" after that).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/limits.h"

namespace dz {

struct Conversion;

// Trivially constructible, so that the storage of entries never used is
// never touched.
struct ModernLayer {
  char Name[kMaxTextLength + 1];
  uint8_t NameLength;
  bool Off;     // negative colour number
  bool Frozen;  // flags 70 & 1
  uint32_t Color;
  int16_t LineStyle;
  uint16_t LineWeight;  // hundredths of a millimetre
};

struct ModernLineType {
  char Name[kMaxTextLength + 1];
  uint8_t NameLength;
  int16_t LineStyle;
};

// What BYBLOCK means for the entities of the block being expanded: the
// insert's own resolved colour, line style and lineweight, and its layer,
// which entities on layer "0" take.
struct ModernByBlock {
  bool Active = false;
  uint32_t Color = 0;
  int16_t LineStyle = 0;
  uint16_t LineWeight = 0;
  int16_t Layer = 0;
};

// The placement in space of the block being expanded: a point p of the
// block goes to L·p + t (L row by row). Tilted once an insert on the way
// stands out of the XY plane: the block's Z then reaches the drawing's XY,
// and each entity's plane is mapped through the whole placement.
struct Placement3 {
  double L[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  double t[3] = {0.0, 0.0, 0.0};
  bool Tilted = false;
};

// A line type's dash pattern as its LTYPE entry gives it, element by element.
struct LineTypePattern {
  int Dashes = 0;
  int Dots = 0;
};

struct ModernTables {
  std::unique_ptr<ModernLayer[]> Layers;
  std::unique_ptr<int16_t[]> LayerSlots;  // hash slots: layer index + 1, 0 if free
  int LayerCount = 0;
  std::unique_ptr<ModernLineType[]> LineTypes;
  std::unique_ptr<int16_t[]> LineTypeSlots;
  int LineTypeCount = 0;
  ModernByBlock ByBlock;
  Placement3 Placement;
  LineTypePattern Pattern;  // of the LTYPE entry being read
};

// Makes the run's modern tables if it has none, and empties them: layer "0"
// alone, no line types, no BYBLOCK values.
void PrepareModernTables(Conversion& run);
ModernTables& Modern(Conversion& run);

// The index of the layer of that name; one made with the default attributes
// if there is none (layer 0 once the table is full).
int16_t FindModernLayer(Conversion& run, std::string_view name);
const ModernLayer& ModernLayerAt(const Conversion& run, int16_t index);

// The ZRG line style of a line type name that is neither BYLAYER nor
// BYBLOCK: the converter's own table, then the drawing's LTYPE entries, else 5.
int16_t ModernLineStyle(const Conversion& run, std::string_view name);
// The style of a dash pattern: 2 continuous, 4 dashes, 6 dots or dashes with
// one dot, 8 dashes with two dots or more.
int16_t PatternLineStyle(const LineTypePattern& pattern);

// Names compared without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

// The HEADER section: $ACADVER, $DWGCODEPAGE, $INSUNITS and the variables of
// HeaderVariables. Called after the group of code 2 with HEADER; returns with
// the group after the section read and looked up. Groups 9/$... after an
// ENDSEC still belong to the section (as some writers put them).
void ReadModernHeader(Conversion& run);
// The TABLES section: LAYER and LTYPE read, every other table skipped.
// Called after the group of code 2 with TABLES; returns with the group of
// code 0 with ENDSEC read.
void ReadModernTables(Conversion& run);

}  // namespace dz
