// Helpers of the block tests: DXF text with a BLOCKS section, a conversion
// that keeps a copy of every block file before it is deleted, and readers of
// line records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace dz::test {

// 0/BLOCK with layer 0, flags 0 and the base point, the entity groups, then
// 0/ENDBLK.
std::vector<Group> Block(const std::string& name, const std::string& baseX,
                         const std::string& baseY, const std::vector<Group>& entities);
// 0/INSERT on layer 0 of the named block at (x, y), with more groups after.
std::vector<Group> Insert(const std::string& name, const std::string& x, const std::string& y,
                          const std::vector<Group>& more = {});
// A LINE or POINT on layer 0, with more groups after.
std::vector<Group> Line(const std::string& x1, const std::string& y1, const std::string& x2,
                        const std::string& y2, const std::vector<Group>& more = {});
std::vector<Group> PointAt(const std::string& x, const std::string& y,
                           const std::vector<Group>& more = {});

// A BLOCKS section with the given block groups, an ENTITIES section, EOF.
std::string BlocksAndEntities(const std::vector<std::vector<Group>>& blocks,
                              const std::vector<Group>& entities);
std::vector<Group> Join(const std::vector<std::vector<Group>>& parts);

// A line record's two points, and its header fields.
struct LineRecord {
  double x1, y1, x2, y2;
  uint32_t objectNumber;
  uint32_t color;
  uint16_t lineType;
};
std::vector<LineRecord> LineRecords(const std::string& zrg);

}  // namespace dz::test
