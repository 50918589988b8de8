// ELLIPSE: an ellipse record when its parameters span the full turn, an
// elliptical-arc record otherwise; exact under any block transformation, as
// CIRCLE and ARC are. The ellipse is in world coordinates: centre M (10/20),
// the major axis (11/21/31) relative to it, and the minor axis the ratio
// (40) times the extrusion N (210/220/230) × the major axis. The curve is
// P(t) = M + cos t · major + sin t · minor, from the start parameter (41)
// to the end parameter (42), increasing. Its records carry
//   A0 = M + major, A90 = M + minor, the start and end points P(41), P(42),
// projected onto the drawing's plane, and the parameters as they stand:
// they are parameters of the record's own ellipse, whatever the
// transformation, not angles to be converted. Parameters that differ by a
// whole number of turns, within kTurnSlack (writers round 2π to as few as
// ten decimals: 0 to 6.28318530718 is the whole ellipse), give the ellipse
// record; equal ones have no sweep and give a dot at the start point. The ratio is taken as it stands: writers give
// ratios above 1 (the minor axis then is the longer), and the curve is what
// the formula says for any ratio, as a circle's is for any radius.
#include <cmath>

#include "core/conversion.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/output.h"
#include "entities/handlers.h"
#include "entities/shape_records.h"
#include "geom/angles.h"

namespace dz {
namespace {

constexpr GroupField kEllipseFields[] = {
    {10, Take::Length, Need::Required}, {20, Take::Length, Need::Required},
    {11, Take::Length, Need::Required}, {21, Take::Length, Need::Required},
    {31, Take::Length},                 {40, Take::Double, Need::Required},
    {41, Take::Double},                 {42, Take::Double}};

constexpr double kTurnSlack = 1e-9;

bool WholeTurns(double start, double end) {
  const double turns = std::round((end - start) / kTwoPi);
  return turns != 0.0 && std::fabs((end - start) - turns * kTwoPi) <= kTurnSlack;
}

// The unit extrusion; +Z for one without a length.
void UnitExtrusion(const EntityAttributes& a, double (&n)[3]) {
  const double x = a.Extrusion[0], y = a.Extrusion[1], z = a.Extrusion[2];
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0.0) || !std::isfinite(length)) {
    n[0] = 0.0, n[1] = 0.0, n[2] = 1.0;
    return;
  }
  n[0] = x / length, n[1] = y / length, n[2] = z / length;
}

}  // namespace

void ConvertEllipse(Conversion& run) {
  EntityAttributes attributes;
  Groups g(kEllipseFields);
  if (!ReadEntityGroups(run, g, attributes)) return;
  const Point m{g.Number(10), g.Number(20)};
  const double major[3] = {g.Number(11), g.Number(21), g.Number(31, 0.0)};
  const double ratio = g.Number(40);
  const double start = g.Number(41, 0.0);
  const double end = g.Number(42, kTwoPi);
  double n[3];
  UnitExtrusion(attributes, n);
  const double minor[2] = {ratio * (n[1] * major[2] - n[2] * major[1]),
                           ratio * (n[2] * major[0] - n[0] * major[2])};

  BeginRecord(run);
  ApplyCommonAttributes(run, attributes);
  auto at = [&](double t) {
    const double c = std::cos(t), s = std::sin(t);
    return Point{m.x + c * major[0] + s * minor[0], m.y + c * major[1] + s * minor[1]};
  };
  const Point a0{m.x + major[0], m.y + major[1]};
  const Point a90{m.x + minor[0], m.y + minor[1]};
  if (WholeTurns(start, end))
    WriteEllipseRecord(run, m, a0, a90);
  else if (start == end)
    WriteLineRecord(run, at(start), at(start));
  else
    WriteArcRecordWithParameters(run, m, a90, a0, at(start), at(end), start, end);
}

}  // namespace dz
