// What the command line says about a drawing beyond the numbered messages:
// the one line after a run that left something out, the lines that explain
// why a drawing fails in the R12 reader (and that --dxf modern reads it),
// and what the reader counted, for the drawing's report (--report).
#pragma once

#include <string>
#include <vector>

#include "tools/dxf2zrg/report.h"

namespace dz {

struct Conversion;

// "dxf2zrg: plan.dxf: 1234 records; skipped 3 MLINE, 1 IMAGE; not drawn 7 in
// paper space, 25 on frozen layers; 12 characters became "?"", or empty
// when the run converted everything it read.
std::string SummaryLine(const Conversion& run, const std::string& source);

// After a failed run: why the drawing is not read, one "dxf2zrg: " line
// each (a binary DXF file, UTF-16 text, a modern drawing read with --dxf
// r12, the strict readings of R12 that the modern reader relaxes).
std::vector<std::string> HintLines(const Conversion& run, const std::string& source);

// The facts a reader knows about its drawing, as fields of the drawing's
// report: mode, acadver, encoding, units, per entity type the counts
// converted, approximated, skipped by reason and not drawn, what was not
// drawn by reason, replaced characters, cut values, skipped faults.
void AddReadFacts(const Conversion& run, bool converted, DrawingReport& report);

}  // namespace dz
