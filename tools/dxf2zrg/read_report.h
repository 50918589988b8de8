// What the command line says about a drawing beyond the numbered messages,
// from what the run counted (core/run_report.h): the one line after a run
// that left something out, the reason after the message of a drawing that
// the R12 reader refuses and the modern reader reads, and the reader's facts
// in the drawing's report (--report, tools/dxf2zrg/report.h).
#pragma once

#include <string>
#include <vector>

namespace dz {

struct Conversion;
struct DrawingReport;

// "dxf2zrg: plan.dxf: 1234 records; skipped 3 MLINE, 1 IMAGE; not drawn 7 in
// paper space, 25 on frozen layers; 12 characters became "?"", or empty
// when the run converted everything it read.
std::string SummaryLine(const Conversion& run, const std::string& source);

// After a run that failed in the R12 reader for a reason the modern reader
// does not share (a modern drawing read with --dxf r12, its last line
// without a line break, colour 256): that reason, with "--dxf modern reads
// it", for the last message if it has none yet. reasons: one per message,
// empty for none.
void ExplainR12Failure(const Conversion& run, const std::vector<std::string>& messages,
                       std::vector<std::string>& reasons);

// The reader's facts about the drawing in its report: mode, $ACADVER,
// encoding, units, per entity type the counts converted, approximated,
// skipped by reason and not drawn, not drawn by reason, the characters
// replaced and the values cut, the skipped faults.
void AddReadFacts(const Conversion& run, DrawingReport& report);

}  // namespace dz
