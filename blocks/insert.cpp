// INSERT: places a stored block once for every cell of its array. For each
// copy the reader is switched to the block file, the current transformation
// is extended, the entity loop runs one level deeper, and everything changed
// is put back, so that reading continues right after the INSERT.
#include <cstring>

#include "blocks/block_store.h"
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/group_reader.h"
#include "core/errors.h"
#include "blocks/insert.h"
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

// Group 50 in degrees: −360 to 720, brought into [0, 360) and turned into
// radians (Error 21 outside).
double ReadRotation(Conversion& run) {
  ParseDouble(run);
  double v = run.reader.DoubleValue;
  if (v < -360.0 || v > 720.0) ReportError(run, Error::IllegalValue, GroupLines(run));
  if (v < 0.0) v += 360.0;
  if (v >= 360.0) v -= 360.0;
  return Radians(v);
}

// Reads the INSERT's groups up to the next entity's 0 group, which is read and
// looked up. Sets CurrentBlockName and the BYBLOCK state as the groups come.
void ReadInsertGroups(Conversion& run, InsertValues& v) {
  GroupReader& r = run.reader;
  ByBlockState& byBlock = run.byBlock;
  int32_t seen[22];
  ClearSeenLines(seen, 22);
  const int32_t firstLine = r.LineCount - 1;
  byBlock.ByBlockColorActive = 0;
  byBlock.ByBlockLineTypeActive = 0;

  for (;;) {
    ReadGroup(run);
    switch (r.GroupCode) {
      case 0:
        LookupKeyword(run);
        if (!AllSeen(seen, 4)) ReportError(run, Error::IncompleteEntity, DefinitionLines(run, firstLine));  // 8, 2, 10, 20
        return;
      case 8:
        MarkSeen(run, seen[0]);
        break;
      case 2:
        MarkSeen(run, seen[1]);
        std::memcpy(r.CurrentBlockName, r.GroupValue,
                    static_cast<std::size_t>(r.GroupValueLength) + 1);
        break;
      case 10:
        MarkSeen(run, seen[2]);
        ParseDouble(run);
        v.position.x = r.DoubleValue * kUnitFactor;
        break;
      case 20:
        MarkSeen(run, seen[3]);
        ParseDouble(run);
        v.position.y = r.DoubleValue * kUnitFactor;
        break;
      case 70:
        MarkSeen(run, seen[4]);
        ParseInt(run);
        v.columns = r.IntValue;
        break;
      case 71:
        MarkSeen(run, seen[5]);
        ParseInt(run);
        v.rows = r.IntValue;
        break;
      case 44:
        MarkSeen(run, seen[6]);
        ParseDouble(run);
        v.columnSpacing = r.DoubleValue * kUnitFactor;
        break;
      case 45:
        MarkSeen(run, seen[7]);
        ParseDouble(run);
        v.rowSpacing = r.DoubleValue * kUnitFactor;
        break;
      case 66:
        MarkSeen(run, seen[8]);
        ParseInt(run);
        if (r.IntValue != 0 && r.IntValue != 1) ReportError(run, Error::IllegalValue, GroupLines(run));
        v.attributesFollow = r.IntValue == 1;
        break;
      case 50:
        MarkSeen(run, seen[9]);
        v.rotation = ReadRotation(run);
        break;
      case 41:
        MarkSeen(run, seen[10]);
        ParseDouble(run);
        v.scaleX = r.DoubleValue;
        break;
      case 42:
        MarkSeen(run, seen[11]);
        ParseDouble(run);
        v.scaleY = r.DoubleValue;
        break;
      case 6:
        // The flag is set first: BYBLOCK on the INSERT itself keeps the
        // line style that was there.
        MarkSeen(run, seen[14]);
        byBlock.ByBlockLineTypeActive = 1;
        byBlock.ByBlockLineStyle = ResolveLineType(run, r.GroupValue, seen[14], 0);
        break;
      case 62:
        MarkSeen(run, seen[17]);
        ParseInt(run);
        byBlock.ByBlockColorActive = 1;
        byBlock.ByBlockColor = ResolveColor(run, r.IntValue, seen[17], 0);
        break;
      default:
        break;
    }
  }
}

// Converts the block's entities once, for the array cell (row, column).
void ExpandCopy(Conversion& run, const InsertValues& v, const Point& columnStep,
                const Point& rowStep, int row, int column, At insertLine) {
  GroupReader& r = run.reader;
  TransformState& t = run.transform;

  OpenBlockFile(run, insertLine);
  Point base;
  ReadGroup(run);
  ParseDouble(run);
  base.x = r.DoubleValue * kUnitFactor;
  ReadGroup(run);
  ParseDouble(run);
  base.y = r.DoubleValue * kUnitFactor;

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

  char outerBlockName[kTextBufferSize];
  std::memcpy(outerBlockName, r.CurrentBlockName, sizeof outerBlockName);
  InsertValues v;
  ReadInsertGroups(run, v);
  const int16_t followingKeyword = r.KeywordIndex;

  const int16_t depth = r.BlockDepth;
  r.BlockDepth = static_cast<int16_t>(depth + 1);
  if (depth >= kMaxBlockDepth) ReportError(run, Error::NestingTooDeep, GroupLines(run));

  const FileHandle savedInput = r.InputHandle;
  const ReaderState savedState = r.State;
  const int32_t savedLineCount = r.LineCount;
  const FileHandle savedBlockHandle = run.blocks.BlockHandle;

  // The array steps follow the enclosing scales and the total angle.
  Transform steps;
  SetIdentity(steps);
  Scale(steps, t.CurrentScaleX, t.CurrentScaleY);
  Rotate(steps, t.CurrentAngle + v.rotation);
  Point columnStep, rowStep;
  TransformPoint(columnStep, Point{v.columnSpacing, 0.0}, steps);
  TransformPoint(rowStep, Point{0.0, v.rowSpacing}, steps);

  for (int row = 0; row < v.rows; ++row)
    for (int column = 0; column < v.columns; ++column)
      // A block file that cannot be opened is named by the INSERT's line.
      ExpandCopy(run, v, columnStep, rowStep, row, column, Line(savedLineCount));

  run.byBlock.ByBlockColorActive = 0;
  run.byBlock.ByBlockLineTypeActive = 0;
  r.BlockDepth = depth;
  r.InputHandle = savedInput;
  r.State = savedState;
  r.LineCount = savedLineCount;
  run.blocks.BlockHandle = savedBlockHandle;
  r.KeywordIndex = followingKeyword;
  std::memcpy(r.CurrentBlockName, outerBlockName, sizeof outerBlockName);

  if (v.attributesFollow) SkipAttributes(run);
}

}  // namespace dz
