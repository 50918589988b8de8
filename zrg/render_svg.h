// The renderer's SVG output, written record by record: one element per
// record drawn, curves as elliptical arcs, text as text.
#pragma once

#include <string>

#include "zrg/render.h"

namespace dz {

bool WriteZrgSvg(ZrgStream& stream, const ZrgBox& box, const std::string& outPath, double width,
                 double height, const RenderOptions& options, std::string& error);

}  // namespace dz
