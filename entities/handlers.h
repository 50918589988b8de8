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

}  // namespace dz
