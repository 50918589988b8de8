// The common groups of modern entities and what they make of a record.
#include "core/modern_attributes.h"

#include <cstring>
#include <string_view>

#include "core/aci_palette.h"
#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/layers.h"
#include "core/modern_tables.h"
#include "geom/ocs.h"
#include "zrg/format.h"

namespace dz {
namespace {

constexpr int16_t kColorByBlock = 0;
constexpr int16_t kColorByLayer = 256;
constexpr int16_t kColorByObject = 257;
constexpr int16_t kWeightByLayer = -1;
constexpr int16_t kWeightByBlock = -2;

std::string_view WholeLine(const GroupReader& r) {
  return {r.ValueLine, static_cast<std::size_t>(r.ValueLineLength)};
}

// A name of more than 255 characters is Error 14.
std::string_view NameOfLine(Conversion& run) {
  const std::string_view name = WholeLine(run.reader);
  if (name.size() > static_cast<std::size_t>(kMaxTextLength))
    ReportError(run, Error::NameTooLong, GroupLines(run));
  return name;
}

bool IsFlagGroup(Conversion& run, int32_t& seen) {
  MarkSeen(run, seen);
  ParseInt(run);
  return run.reader.IntValue == 1;
}

// The layer whose attributes the entity takes: inside an inserted block, an
// entity on layer "0" takes the insert's.
int16_t EffectiveLayer(const Conversion& run, const EntityAttributes& a) {
  const ModernByBlock& b = run.modern->ByBlock;
  if (a.LayerIndex == 0 && b.Active) return b.Layer;
  return a.LayerIndex;
}

}  // namespace

void SkipApplicationGroups(Conversion& run) {
  GroupReader& r = run.reader;
  for (;;) {
    if (r.GroupCode >= 1000) {
      ReadGroup(run);
      continue;
    }
    if (r.GroupCode == 102 && r.GroupValue[0] == '{') {
      do ReadGroup(run);
      while (r.GroupCode != 0 && !(r.GroupCode == 102 && r.GroupValue[0] == '}'));
      if (r.GroupCode == 0) return;
      ReadGroup(run);
      continue;
    }
    return;
  }
}

bool ReadModernCommonGroup(Conversion& run, EntityAttributes& a) {
  GroupReader& r = run.reader;
  switch (r.GroupCode) {
    case 8:
      MarkSeen(run, a.LayerSeen);
      a.LayerIndex = FindModernLayer(run, NameOfLine(run));
      return true;
    case 6: {
      MarkSeen(run, a.LineTypeSeen);
      const std::string_view name = NameOfLine(run);
      std::memcpy(a.LineTypeName, name.data(), name.size());
      a.LineTypeName[name.size()] = '\0';
      return true;
    }
    case 62:
      MarkSeen(run, a.ColorSeen);
      ParseInt(run);
      a.ColorNumber = r.IntValue;
      return true;
    case 420:
      MarkSeen(run, a.TrueColorSeen);
      a.TrueColor = ParseInt32(run);
      return true;
    case 370:
      MarkSeen(run, a.LineWeightSeen);
      ParseInt(run);
      a.LineWeight = r.IntValue;
      return true;
    case 60:
      a.Invisible = IsFlagGroup(run, a.InvisibleSeen);
      return true;
    case 67:
      a.PaperSpace = IsFlagGroup(run, a.PaperSpaceSeen);
      return true;
    case 210:
    case 220:
    case 230: {
      const int axis = (r.GroupCode - 210) / 10;
      MarkSeen(run, a.ExtrusionSeen[axis]);
      ParseDouble(run);
      a.Extrusion[axis] = r.DoubleValue;
      return true;
    }
    case 30:
      // The handler may want the value too: the group is left to its fields.
      if (!a.ElevationSeen) {
        ParseDouble(run);
        a.Elevation = r.DoubleValue * run.drawing.UnitFactor;
        a.ElevationSeen = true;
      }
      return false;
    case 38:
      if (!a.Elevation38Seen) {
        ParseDouble(run);
        a.Elevation38 = r.DoubleValue * run.drawing.UnitFactor;
        a.Elevation38Seen = true;
      }
      return false;
    default:
      return false;
  }
}

bool CheckEntityDrawn(Conversion& run, const EntityAttributes& a) {
  if (a.PaperSpace && run.reader.BlockDepth == 0) {
    MarkNotDrawn(run, NotDrawnReason::PaperSpace);
    return false;
  }
  if (a.Invisible) {
    MarkNotDrawn(run, NotDrawnReason::Invisible);
    return false;
  }
  const ModernLayer& layer = ModernLayerAt(run, EffectiveLayer(run, a));
  if (layer.Frozen) {
    MarkNotDrawn(run, NotDrawnReason::FrozenLayer);
    return false;
  }
  if (layer.Off) {
    MarkNotDrawn(run, NotDrawnReason::OffLayer);
    return false;
  }
  return true;
}

ResolvedAttributes ResolveModernAttributes(Conversion& run, EntityAttributes& a) {
  const ModernByBlock& byBlock = run.modern->ByBlock;
  const int16_t layerIndex = EffectiveLayer(run, a);
  const ModernLayer& layer = ModernLayerAt(run, layerIndex);
  ResolvedAttributes out;
  out.Layer = static_cast<uint16_t>(layerIndex);

  const int32_t colour = a.ColorSeen ? a.ColorNumber : kColorByLayer;
  if (colour < -255 || colour > kColorByObject)
    ReportError(run, Error::IllegalLayerColor, Line(a.ColorSeen));
  if (a.TrueColorSeen)
    out.Color = TrueColor(a.TrueColor);
  else if (colour == kColorByLayer || colour == kColorByObject)
    out.Color = layer.Color;
  else if (colour == kColorByBlock)
    out.Color = byBlock.Active ? byBlock.Color : layer.Color;
  else
    out.Color = PaletteColor(colour).value_or(layer.Color);

  if (!a.LineTypeSeen || SameName(a.LineTypeName, "BYLAYER"))
    out.LineStyle = layer.LineStyle;
  else if (SameName(a.LineTypeName, "BYBLOCK"))
    out.LineStyle = byBlock.Active ? byBlock.LineStyle : layer.LineStyle;
  else
    out.LineStyle = ModernLineStyle(run, a.LineTypeName);

  if (!a.LineWeightSeen || a.LineWeight == kWeightByLayer)
    out.LineWidth = layer.LineWeight;
  else if (a.LineWeight == kWeightByBlock)
    out.LineWidth = byBlock.Active ? byBlock.LineWeight : layer.LineWeight;
  else if (a.LineWeight >= 0)
    out.LineWidth = static_cast<uint16_t>(a.LineWeight);
  else
    out.LineWidth = kDefaultLineWidth;
  return out;
}

Placement3 ComposePlacement(const Placement3& outer, const Placement3& inner) {
  Placement3 p;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += outer.L[row * 3 + k] * inner.L[k * 3 + col];
      p.L[row * 3 + col] = sum;
    }
    double moved = outer.t[row];
    for (int k = 0; k < 3; ++k) moved += outer.L[row * 3 + k] * inner.t[k];
    p.t[row] = moved;
  }
  p.Tilted = outer.Tilted || inner.Tilted;
  return p;
}

Transform PlaneOnXy(const Placement3& place, const OcsAxes& axes, double elevation) {
  // Only the rows of X and Y: the drawing is seen from above.
  auto linear = [&place](const Vec3& v, int row) {
    return place.L[row * 3] * v.x + place.L[row * 3 + 1] * v.y + place.L[row * 3 + 2] * v.z;
  };
  const Vec3 lift{axes.Z.x * elevation, axes.Z.y * elevation, axes.Z.z * elevation};
  return {linear(axes.X, 0),
          linear(axes.X, 1),
          linear(axes.Y, 0),
          linear(axes.Y, 1),
          linear(lift, 0) + place.t[0],
          linear(lift, 1) + place.t[1]};
}

void ApplyEntityPlane(Conversion& run, const EntityAttributes& a) {
  if (!run.drawing.Modern) return;
  const Vec3 extrusion{a.Extrusion[0], a.Extrusion[1], a.Extrusion[2]};
  const double elevation = a.Elevation38Seen ? a.Elevation38 : a.Elevation;
  const Placement3& place = run.modern->Placement;
  if (place.Tilted) {
    OcsAxes axes;
    if (ArbitraryAxes(extrusion, axes) != GeomStatus::Ok) axes = OcsAxes{};
    run.transform.CurrentTransform = PlaneOnXy(place, axes, elevation);
    return;
  }
  if (IsWorldExtrusion(extrusion)) return;
  Affine2 map;
  // An extrusion without a direction is taken as +Z.
  if (OcsMapToXy(extrusion, elevation, map) != GeomStatus::Ok) return;
  Transform plane{map.a, map.b, map.c, map.d, map.e, map.f};
  Compose(plane, run.transform.CurrentTransform);
  run.transform.CurrentTransform = plane;
}

bool OnDefpointsLayer(const Conversion& run, const EntityAttributes& a) {
  const ModernLayer& layer = ModernLayerAt(run, a.LayerIndex);
  return SameName({layer.Name, layer.NameLength}, "DEFPOINTS");
}

}  // namespace dz
