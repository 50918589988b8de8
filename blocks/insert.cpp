// INSERT: places a stored block once for every cell of its array. For each
// copy the reader is switched to the block (its decoded groups, or its block
// file), the current transformation is extended, the entity loop runs one
// level deeper, and everything changed is put back, so that reading
// continues right after the INSERT.
#include "blocks/insert.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "blocks/block_store.h"
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/modern_tables.h"
#include "core/run_report.h"
#include "geom/angles.h"
#include "geom/ocs.h"

namespace dz {
namespace {

// The INSERT's own values, as its groups give them.
struct InsertValues {
  Point position;  // mm
  double scaleX = 1.0;
  double scaleY = 1.0;
  double rotation = 0.0;  // radians
  int16_t columns = 1;
  int16_t rows = 1;
  double columnSpacing = 0.0;  // mm
  double rowSpacing = 0.0;     // mm
  bool attributesFollow = false;
};

// The name of the block to insert, at once: a message about the INSERT's
// later groups names it as the block being expanded.
void SetInsertedBlockName(Conversion& run, FieldValue&, void*) {
  GroupReader& r = run.reader;
  r.CurrentBlockName.Assign({r.GroupValue, static_cast<std::size_t>(r.GroupValueLength)});
}

void RequireFlag(Conversion& run, FieldValue& value, void*) {
  if (value.integer != 0 && value.integer != 1)
    ReportError(run, Error::IllegalValue, GroupLines(run));
}

// The line type and colour that BYBLOCK entities of the block take. The flag
// is set first: BYBLOCK on the INSERT itself keeps the style that was there.
void SetByBlockLineType(Conversion& run, FieldValue& value, void*) {
  run.byBlock.ByBlockLineTypeActive = 1;
  run.byBlock.ByBlockLineStyle = ResolveLineType(run, run.reader.GroupValue, value.line, 0);
}

void SetByBlockColor(Conversion& run, FieldValue& value, void*) {
  run.byBlock.ByBlockColorActive = 1;
  run.byBlock.ByBlockColor = ResolveColor(run, value.integer, value.line, 0);
}

// Layer, name and position are required; the layer is not used.
constexpr GroupField kInsertFields[] = {{8, Take::Present, Need::Required},
                                        {2, Take::Present, Need::Required, SetInsertedBlockName},
                                        {10, Take::Length, Need::Required},
                                        {20, Take::Length, Need::Required},
                                        {70, Take::Int},
                                        {71, Take::Int},
                                        {44, Take::Length},
                                        {45, Take::Length},
                                        {66, Take::Int, Need::Optional, RequireFlag},
                                        {50, Take::Angle},
                                        {41, Take::Double},
                                        {42, Take::Double},
                                        {6, Take::Present, Need::Optional, SetByBlockLineType},
                                        {62, Take::Int, Need::Optional, SetByBlockColor}};

// Reads the INSERT's groups up to the next entity's 0 group, which is read and
// looked up. Sets CurrentBlockName and the BYBLOCK state as the groups come.
void ReadInsertGroups(Conversion& run, InsertValues& v) {
  run.byBlock.ByBlockColorActive = 0;
  run.byBlock.ByBlockLineTypeActive = 0;
  Groups g(kInsertFields);
  ReadDefinitionGroups(run, g, Error::IncompleteEntity);
  v.position = {g.Number(10), g.Number(20)};
  v.columns = g.Int(70, 1);
  v.rows = g.Int(71, 1);
  v.columnSpacing = g.Number(44, 0.0);
  v.rowSpacing = g.Number(45, 0.0);
  v.attributesFollow = g.Int(66) == 1;
  // The rotation is brought into [0, 360) before it is turned into radians.
  double rotation = g.Number(50, 0.0);
  if (rotation < 0.0) rotation += 360.0;
  if (rotation >= 360.0) rotation -= 360.0;
  v.rotation = Radians(rotation);
  v.scaleX = g.Number(41, 1.0);
  v.scaleY = g.Number(42, 1.0);
}

// Counts a block copy; past the caller's limit the run stops.
void CountCopy(Conversion& run) {
  BlockStore& b = Blocks(run);
  if (b.CopyLimit != 0 && b.CopyCount >= b.CopyLimit) {
    char message[96];
    std::snprintf(message, sizeof message, "Conversion stopped:\nmore than %llu block copies",
                  static_cast<unsigned long long>(b.CopyLimit));
    ReportStop(run, message);
  }
  ++b.CopyCount;
}

// Converts the block's entities once, for the array cell (row, column).
void ExpandCopy(Conversion& run, const StoredBlock* block, const InsertValues& v,
                const Point& columnStep, const Point& rowStep, int row, int column, At insertLine) {
  TransformState& t = run.transform;

  CountCopy(run);
  Point base;
  OpenBlock(run, block, insertLine, base);
  base.x *= run.drawing.UnitFactor;
  base.y *= run.drawing.UnitFactor;

  const Transform outer = t.CurrentTransform;
  Point position, basePoint;
  TransformPoint(position, v.position, outer);
  TransformPoint(basePoint, base, outer);
  Translate(t.CurrentTransform, -basePoint.x, -basePoint.y);
  Scale(t.CurrentTransform, v.scaleX, v.scaleY);
  Rotate(t.CurrentTransform, v.rotation);
  Translate(t.CurrentTransform, position.x + row * rowStep.x + column * columnStep.x,
            position.y + row * rowStep.y + column * columnStep.y);

  // The scales are put back as they were rather than divided: a scale of 0
  // could not be divided out, and a division may be a rounding unit off.
  const double outerScaleX = t.CurrentScaleX;
  const double outerScaleY = t.CurrentScaleY;
  t.CurrentScaleX *= v.scaleX;
  t.CurrentScaleY *= v.scaleY;
  t.CurrentAngle += v.rotation;
  if (t.CurrentAngle > kTwoPi) t.CurrentAngle -= kTwoPi;

  DispatchEntities(run);
  CloseReadBlockFile(run);

  t.CurrentTransform = outer;
  t.CurrentScaleX = outerScaleX;
  t.CurrentScaleY = outerScaleY;
  t.CurrentAngle -= v.rotation;
  if (t.CurrentAngle < 0.0) t.CurrentAngle += kTwoPi;
}

// What a copy can leave behind for what follows it: records, object
// numbers, the BYBLOCK state (a nested INSERT ends it) and the total angle
// (taken off again, it may come back a rounding unit away). A copy that
// changes none of it leaves nothing but the counts of the run's report, and
// every further copy of the same INSERT would do the same: it starts in the
// same state and differs from this one only by where it is placed, which
// only records would show. Those copies are not made; what this one added
// to the counts is added once for each of them, so that the report counts
// every copy. A copy that keeps a fault's message in the report is made
// again, as the next copy would keep one too.
struct CopyTrace {
  uint64_t records;
  uint32_t objects;
  ByBlockState byBlock;
  uint64_t angle;

  bool operator==(const CopyTrace& o) const {
    return records == o.records && objects == o.objects &&
           byBlock.ByBlockColorActive == o.byBlock.ByBlockColorActive &&
           byBlock.ByBlockColor == o.byBlock.ByBlockColor &&
           byBlock.ByBlockLineTypeActive == o.byBlock.ByBlockLineTypeActive &&
           byBlock.ByBlockLineStyle == o.byBlock.ByBlockLineStyle && angle == o.angle;
  }
};

CopyTrace TraceOf(const Conversion& run) {
  return {run.output.RecordCount, run.output.ObjectCounter, run.byBlock,
          std::bit_cast<uint64_t>(run.transform.CurrentAngle)};
}

// Makes the copies of an array of rows × columns, row by row, until one
// leaves nothing behind but counts.
template <class MakeCopy>
void ExpandCopies(Conversion& run, int rows, int columns, MakeCopy makeCopy) {
  ReportCounts counts;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const CopyTrace before = TraceOf(run);
      TakeCounts(run.report, counts);
      makeCopy(row, column);
      if (TraceOf(run) == before && run.report.KeptFaults == counts.KeptFaults) {
        // rows and columns are above 0 here: a copy was made.
        const auto cells = [](int n) { return static_cast<uint64_t>(n); };
        const uint64_t made = cells(row) * cells(columns) + cells(column) + 1;
        RepeatCounts(run.report, counts, cells(rows) * cells(columns) - made);
        return;
      }
    }
  }
}

// After an INSERT with attributes: its ATTRIB entities and their SEQEND.
// The attributes are counted as entities that are not converted.
void SkipAttributes(Conversion& run) {
  GroupReader& r = run.reader;
  while (r.KeywordIndex == KwATTRIB) SkipUnsupportedEntity(run);
  if (r.KeywordIndex != KwSEQEND) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  SkipEntity(run);
}

// The modern reader's INSERT. Its own groups; the common ones (layer,
// colour, line type, lineweight, visibility, extrusion) come through the
// entity's attributes. Angles of any size are taken, modulo 360 degrees.
void CheckBlockNameLength(Conversion& run, FieldValue&, void*) {
  if (run.reader.ValueLineLength > kMaxTextLength)
    ReportError(run, Error::NameTooLong, GroupLines(run));
}

constexpr GroupField kModernInsertFields[] = {{2, Take::Line, Need::Required, CheckBlockNameLength},
                                              {10, Take::Length, Need::Required},
                                              {20, Take::Length, Need::Required},
                                              {41, Take::Double},
                                              {42, Take::Double},
                                              {50, Take::Double},
                                              {70, Take::Int},
                                              {71, Take::Int},
                                              {44, Take::Length},
                                              {45, Take::Length},
                                              {43, Take::Double},
                                              {66, Take::Int}};

// What an insert that stands out of the XY plane (or lies inside one that
// does) needs beyond the plane's 2D values: its plane's axes, the Z of its
// insertion point, its Z scale, and its block's base Z.
struct Insert3 {
  OcsAxes axes;
  double z = 0.0;  // mm
  double scaleZ = 1.0;
  double baseZ = 0.0;  // mm
};

// The insert's own placement in space for one array cell:
//   axes ∘ translate(p + cell) · rotate(θ) · scale(sx, sy, sz) · translate(−base)
Placement3 InsertPlacement(const ModernPlacement& v, const Insert3& s, Point base, Point cell) {
  const double c = std::cos(v.rotation), n = std::sin(v.rotation);
  // rotate · scale, then the translation of −base through it.
  const double rs[9] = {c * v.scaleX, -n * v.scaleY, 0.0,  // row by row
                        n * v.scaleX, c * v.scaleY,  0.0,  //
                        0.0,          0.0,           s.scaleZ};
  const double b[3] = {base.x, base.y, s.baseZ};
  double local[3] = {v.position.x + cell.x, v.position.y + cell.y, s.z};
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 3; ++k) local[row] -= rs[row * 3 + k] * b[k];
  // The plane's axes are the columns of its rotation.
  const Vec3* columns[3] = {&s.axes.X, &s.axes.Y, &s.axes.Z};
  Placement3 axes;
  for (int col = 0; col < 3; ++col) {
    axes.L[col] = columns[col]->x;
    axes.L[3 + col] = columns[col]->y;
    axes.L[6 + col] = columns[col]->z;
  }
  Placement3 inner;
  for (int i = 0; i < 9; ++i) inner.L[i] = rs[i];
  for (int i = 0; i < 3; ++i) inner.t[i] = local[i];
  Placement3 placed = ComposePlacement(axes, inner);
  placed.Tilted = true;
  return placed;
}

// One copy of the block, for the array cell whose offset (in the insert's
// plane) is cell: the block's base point goes to the insertion point plus
// the offset, scaled and rotated about it, all inside the placement in
// force (the enclosing inserts and the insert's own plane):
//   outer ∘ translate(p + cell) · rotate(θ) · scale(sx, sy) · translate(−base)
void ExpandModernCopy(Conversion& run, const StoredBlock* block, const ModernPlacement& v,
                      Point cell, At insertLine, const Insert3* inSpace) {
  TransformState& t = run.transform;
  CountCopy(run);
  Point base;
  OpenBlock(run, block, insertLine, base);
  base.x *= run.drawing.UnitFactor;
  base.y *= run.drawing.UnitFactor;

  const Transform outer = t.CurrentTransform;
  Placement3& space = Modern(run).Placement;
  const Placement3 outerSpace = space;
  if (inSpace) {
    // Out of the XY plane: the placement in space, and the block's own XY
    // plane seen from above for its entities that have no plane of their own.
    // A placement still in the XY plane is its 2D map, Z kept as it is.
    Placement3 around = outerSpace;
    if (!around.Tilted) {
      around = Placement3{};
      around.L[0] = outer.a;
      around.L[1] = outer.c;
      around.t[0] = outer.e;
      around.L[3] = outer.b;
      around.L[4] = outer.d;
      around.t[1] = outer.f;
    }
    space = ComposePlacement(around, InsertPlacement(v, *inSpace, base, cell));
    t.CurrentTransform = PlaneOnXy(space, OcsAxes{}, 0.0);
  } else {
    Transform placement;
    SetIdentity(placement);
    Translate(placement, -base.x, -base.y);
    Scale(placement, v.scaleX, v.scaleY);
    Rotate(placement, v.rotation);
    Translate(placement, v.position.x + cell.x, v.position.y + cell.y);
    Compose(placement, outer);
    t.CurrentTransform = placement;
  }

  DispatchEntities(run);
  CloseReadBlockFile(run);
  t.CurrentTransform = outer;
  space = outerSpace;
}

// The cells of an array insert in the frame around it: its steps along its
// rotated axes, in its plane.
AttributeCells CellsOf(const EntityAttributes& a, const ModernPlacement& p) {
  AttributeCells cells;
  cells.Rows = p.rows > 1 ? p.rows : 1;
  cells.Columns = p.columns > 1 ? p.columns : 1;
  Transform steps;
  SetIdentity(steps);
  Rotate(steps, p.rotation);
  Affine2 plane;
  const Vec3 extrusion{a.Extrusion[0], a.Extrusion[1], a.Extrusion[2]};
  if (!IsWorldExtrusion(extrusion) && OcsMapToXy(extrusion, 0.0, plane) == GeomStatus::Ok) {
    const Transform map{plane.a, plane.b, plane.c, plane.d, 0.0, 0.0};
    Compose(steps, map);
  }
  Point column, row;
  TransformPoint(column, Point{p.columnSpacing, 0.0}, steps);
  TransformPoint(row, Point{0.0, p.rowSpacing}, steps);
  cells.ColumnStep[0] = column.x;
  cells.ColumnStep[1] = column.y;
  cells.RowStep[0] = row.x;
  cells.RowStep[1] = row.y;
  return cells;
}

void ConvertModernInsert(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kModernInsertFields);
  const bool drawn = ReadEntityGroups(run, g, attributes);
  const bool attributesFollow = g.Int(66) == 1;
  const std::string_view name = g.text.View();
  ModernPlacement p;
  p.position = {g.Number(10), g.Number(20)};
  p.scaleX = g.Number(41, 1.0);
  p.scaleY = g.Number(42, 1.0);
  p.scaleZ = g.Number(43, 1.0);
  p.rotation = Radians(std::fmod(g.Number(50, 0.0), 360.0));
  p.columns = g.Int(70, 1);
  p.rows = g.Int(71, 1);
  p.columnSpacing = g.Number(44, 0.0);
  p.rowSpacing = g.Number(45, 0.0);
  if (drawn && !BlockDefined(run, name)) MarkSkipped(run, SkipReason::UndefinedBlock);
  if (drawn && BlockDefined(run, name)) {
    // The attributes are in the frame around the insert, not in its plane.
    const Transform around = run.transform.CurrentTransform;
    ExpandModernBlock(run, name, attributes, p);
    run.transform.CurrentTransform = around;
  }
  if (attributesFollow) DispatchAttributes(run, CellsOf(attributes, p));
}

}  // namespace

void ExpandModernBlock(Conversion& run, std::string_view name, EntityAttributes& attributes,
                       const ModernPlacement& v) {
  GroupReader& r = run.reader;
  const int16_t followingKeyword = r.KeywordIndex;
  // The entity after the INSERT may be one without a keyword (LWPOLYLINE):
  // its name is put back too.
  FixedText<kMaxTextLength> followingName;
  followingName.Assign({r.GroupValue, static_cast<std::size_t>(r.GroupValueLength)});
  const int16_t depth = r.BlockDepth;
  if (depth >= kMaxBlockDepth) ReportError(run, Error::NestingTooDeep, GroupLines(run));

  // What BYBLOCK means inside: the insert's own values.
  const ResolvedAttributes own = ResolveModernAttributes(run, attributes);
  // An insert in the XY plane (+Z or -Z) inside a placement that is too is
  // placed by a 2D map, exactly; any other one in space. A placement in
  // world coordinates (a dimension's) has no plane of its own.
  const Vec3 extrusion = v.inEntityPlane ? Vec3{attributes.Extrusion[0], attributes.Extrusion[1],
                                                attributes.Extrusion[2]}
                                         : Vec3{0.0, 0.0, 1.0};
  Insert3 space;
  const bool flat = extrusion.x == 0.0 && extrusion.y == 0.0;
  const bool inSpace = Modern(run).Placement.Tilted ||
                       (!flat && ArbitraryAxes(extrusion, space.axes) == GeomStatus::Ok);
  if (inSpace) {
    if (ArbitraryAxes(extrusion, space.axes) != GeomStatus::Ok) space.axes = OcsAxes{};
    space.z = v.inEntityPlane ? attributes.Elevation : 0.0;
    space.scaleZ = v.scaleZ;
    space.baseZ = BlockBaseZOf(run, name) * run.drawing.UnitFactor;
  } else if (v.inEntityPlane) {
    ApplyEntityPlane(run, attributes);
  }
  // The array steps along the insert's rotated axes, not scaled.
  Transform steps;
  SetIdentity(steps);
  Rotate(steps, v.rotation);
  Point columnStep, rowStep;
  TransformPoint(columnStep, Point{v.columnSpacing, 0.0}, steps);
  TransformPoint(rowStep, Point{0.0, v.rowSpacing}, steps);

  ModernByBlock& byBlock = Modern(run).ByBlock;
  const ModernByBlock outerByBlock = byBlock;
  const FixedText<kMaxTextLength> outerBlockName = r.CurrentBlockName;
  const FileHandle savedInput = r.InputHandle;
  const ReaderState savedState = r.State;
  const int32_t savedLineCount = r.LineCount;
  const FileHandle savedBlockHandle = Blocks(run).BlockHandle;

  byBlock = {true, own.Color, own.LineStyle, own.LineWidth, static_cast<int16_t>(own.Layer)};
  r.CurrentBlockName.Assign(name);
  r.BlockDepth = static_cast<int16_t>(depth + 1);
  const StoredBlock* block = FindBlock(run);
  ExpandCopies(run, v.rows, v.columns, [&](int row, int column) {
    ExpandModernCopy(
        run, block, v,
        {row * rowStep.x + column * columnStep.x, row * rowStep.y + column * columnStep.y},
        Line(savedLineCount), inSpace ? &space : nullptr);
  });

  byBlock = outerByBlock;
  r.BlockDepth = depth;
  r.InputHandle = savedInput;
  r.State = savedState;
  r.LineCount = savedLineCount;
  Blocks(run).BlockHandle = savedBlockHandle;
  r.KeywordIndex = followingKeyword;
  r.GroupCode = 0;
  std::memcpy(r.GroupValue, followingName.c_str(), followingName.length + 1);
  r.GroupValueLength = static_cast<int16_t>(followingName.length);
  r.CurrentBlockName = outerBlockName;
}

void ConvertInsert(Conversion& run) {
  if (run.drawing.Modern) {
    ConvertModernInsert(run);
    return;
  }
  GroupReader& r = run.reader;
  TransformState& t = run.transform;

  const FixedText<kMaxTextLength> outerBlockName = r.CurrentBlockName;
  InsertValues v;
  ReadInsertGroups(run, v);
  const int16_t followingKeyword = r.KeywordIndex;

  const int16_t depth = r.BlockDepth;
  r.BlockDepth = static_cast<int16_t>(depth + 1);
  if (depth >= kMaxBlockDepth) ReportError(run, Error::NestingTooDeep, GroupLines(run));

  const FileHandle savedInput = r.InputHandle;
  const ReaderState savedState = r.State;
  const int32_t savedLineCount = r.LineCount;
  const FileHandle savedBlockHandle = Blocks(run).BlockHandle;

  // The array steps follow the enclosing scales and the total angle.
  Transform steps;
  SetIdentity(steps);
  Scale(steps, t.CurrentScaleX, t.CurrentScaleY);
  Rotate(steps, t.CurrentAngle + v.rotation);
  Point columnStep, rowStep;
  TransformPoint(columnStep, Point{v.columnSpacing, 0.0}, steps);
  TransformPoint(rowStep, Point{0.0, v.rowSpacing}, steps);

  // An undefined block is an error only when a copy is to be made: at the
  // first copy, named by the INSERT's line, as a block file that cannot be
  // opened is.
  const StoredBlock* block = FindBlock(run);
  ExpandCopies(run, v.rows, v.columns, [&](int row, int column) {
    ExpandCopy(run, block, v, columnStep, rowStep, row, column, Line(savedLineCount));
  });

  run.byBlock.ByBlockColorActive = 0;
  run.byBlock.ByBlockLineTypeActive = 0;
  r.BlockDepth = depth;
  r.InputHandle = savedInput;
  r.State = savedState;
  r.LineCount = savedLineCount;
  Blocks(run).BlockHandle = savedBlockHandle;
  r.KeywordIndex = followingKeyword;
  r.ReplayedGroup = nullptr;  // the group values are those of the block's last group
  r.CurrentBlockName = outerBlockName;

  if (v.attributesFollow) SkipAttributes(run);
}

}  // namespace dz
