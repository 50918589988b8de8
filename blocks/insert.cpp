// INSERT: places a stored block once for every cell of its array. For each
// copy the reader is switched to the block (its decoded groups, or its block
// file), the current transformation is extended, the entity loop runs one
// level deeper, and everything changed is put back, so that reading
// continues right after the INSERT.
#include "blocks/insert.h"

#include <bit>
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
#include "geom/angles.h"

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
  base.x *= kUnitFactor;
  base.y *= kUnitFactor;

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
// changes none of it leaves nothing at all, and every further copy of the
// same INSERT would do the same: it starts in the same state and differs
// from this one only by where it is placed, which only records would show.
// Those copies are not made.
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

// After an INSERT with attributes: its ATTRIB entities and their SEQEND.
void SkipAttributes(Conversion& run) {
  GroupReader& r = run.reader;
  while (r.KeywordIndex == KwATTRIB) SkipEntity(run);
  if (r.KeywordIndex != KwSEQEND) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  SkipEntity(run);
}

}  // namespace

void ConvertInsert(Conversion& run) {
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
  for (int row = 0; row < v.rows; ++row) {
    for (int column = 0; column < v.columns; ++column) {
      const CopyTrace before = TraceOf(run);
      ExpandCopy(run, block, v, columnStep, rowStep, row, column, Line(savedLineCount));
      if (TraceOf(run) == before) {
        row = v.rows;  // every further copy would be the same as this one
        break;
      }
    }
  }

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
