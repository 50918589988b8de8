// Helpers of the modern reader's tests: drawings as today's CAD programs
// write them, and the records of a converted drawing read back.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"
#include "zrg/zrg_reader.h"

namespace dz::test {

struct ModernParts {
  std::string version = "AC1015";  // $ACADVER; empty: no HEADER at all
  std::vector<Group> header;       // more header variables
  std::vector<Group> tables;       // the TABLES section's tables, if any
  std::vector<Group> blocks;       // the BLOCKS section's blocks, if any
  std::vector<Group> entities;
};
// HEADER, TABLES and BLOCKS (each where given), ENTITIES and EOF.
std::string ModernDxf(const ModernParts& parts);

// A table as modern writers start it: handle, owner, subclass marker and an
// application group before the (advisory) count.
std::vector<Group> Table(const std::string& name, const std::vector<std::vector<Group>>& entries);
// A LAYER entry: handle, owner, markers, name, flags, colour, line type,
// then more groups.
std::vector<Group> LayerEntry(const std::string& name, const std::string& colour,
                              const std::string& flags = "0", const std::vector<Group>& more = {});

// A modern LINE from (x1, y1) to (x2, y2) on a layer, with more groups
// before its points.
std::vector<Group> ModernLine(const std::string& x1, const std::string& y1, const std::string& x2,
                              const std::string& y2, const std::vector<Group>& more = {},
                              const std::string& layer = "0");

// A modern BLOCK named name with base point (0, 0) and the entities, and
// its ENDBLK.
std::vector<Group> ModernBlock(const std::string& name, const std::vector<Group>& entities);
// A modern INSERT of the named block at (x, y) on a layer, with more groups
// after its point.
std::vector<Group> ModernInsert(const std::string& name, const std::string& x, const std::string& y,
                                const std::vector<Group>& more = {},
                                const std::string& layer = "0");

// The records of a ZRG file.
std::vector<ZrgRecord> RecordsOf(const std::string& zrg);

// A faulty entity of a modern drawing is skipped with its one fault in the
// report, and the LINE after it is converted.
void ExpectSkippedFault(const std::vector<Group>& entity, Error error);

}  // namespace dz::test
