// The entity handlers of entities/. Each is called with its keyword's code 0
// group just read and returns with the next entity's code 0 group read and
// looked up.
#pragma once

namespace dz {

struct Conversion;

void ConvertLine(Conversion& run);      // entities/line_point.cpp
void ConvertPoint(Conversion& run);     // entities/line_point.cpp
void ConvertCircle(Conversion& run);    // entities/circle.cpp
void ConvertArc(Conversion& run);       // entities/arc.cpp
void ConvertSolid(Conversion& run);     // entities/solid_trace.cpp
void ConvertTrace(Conversion& run);     // entities/solid_trace.cpp
void ConvertText(Conversion& run);      // entities/text.cpp
void ConvertPolyline(Conversion& run);  // entities/polyline.cpp

// The modern reader's entities.
void ConvertLwPolyline(Conversion& run);  // entities/lwpolyline.cpp
void ConvertEllipse(Conversion& run);     // entities/ellipse.cpp
void ConvertSpline(Conversion& run);      // entities/spline.cpp (SPLINE and HELIX)
void Convert3dFace(Conversion& run);      // entities/face3d.cpp (skipped by the R12 reader)
void ConvertModernText(Conversion& run);  // entities/text_modern.cpp (TEXT's modern reading)
void ConvertAttrib(Conversion& run);      // entities/text_modern.cpp
void ConvertAttdef(Conversion& run);      // entities/text_modern.cpp
void ConvertMtext(Conversion& run);       // entities/mtext.cpp
void ConvertHatch(Conversion& run);       // entities/hatch.cpp
void ConvertLeader(Conversion& run);      // entities/leader.cpp

}  // namespace dz
