// What the command line says about a drawing beyond the numbered messages:
// the one line after a run that left something out, the lines that explain
// why a drawing fails in the R12 reader (and that --dxf modern reads it),
// and the drawing's report as JSON (--report).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

// The facts a reader knows about its drawing, as fields of a report
// object: mode, acadver, encoding, units, records, entities (per type:
// converted, approximated, skipped by reason, not_drawn), not_drawn (by
// reason), replaced_characters, truncated_values, skipped_faults.
void AddReadFacts(const Conversion& run, bool converted, nlohmann::ordered_json& report);

// One drawing's report: source, target, status, exit_code, the numbered
// error, its message and lines for a failed run, then the read facts.
nlohmann::ordered_json DrawingReportJson(const Conversion& run, const std::string& source,
                                         const std::string& target, bool converted,
                                         const std::vector<std::string>& messages);

}  // namespace dz
