// Helpers of the arc and polyline tests: entries read back from a record,
// expected records built from their field values, and a readable diff.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom/transform.h"
#include "support/test_support.h"

namespace dz::test {

struct PairEntry {
  uint8_t kind;
  uint8_t flags;
  double x;
  double y;
};

// Entry i of a record of point and number-pair entries.
PairEntry PairEntryAt(const std::string& record, int i);

// The header fields of a record that a handler sets; the rest are defaults.
struct RecordFields {
  uint16_t kind;
  uint16_t layerIndex = 0;
  uint32_t objectNumber = 0;
  uint32_t color = 0;
  uint16_t lineType = 0;
  uint16_t lineWidth = 25;
};

// The bytes of a record with the given header fields and entries.
std::string RecordBytes(const RecordFields& fields, const std::vector<PairEntry>& entries);

// The records that the given entities (the entity list of a block, without
// its EOB) produce while a block is expanded at depth 1 with transform as the
// current transformation.
std::vector<std::string> RecordsInBlock(const std::vector<Group>& entities,
                                        const Transform& transform);

// An arc record whose five points are the given untransformed points
// (centre, the two axis points, start and end) mapped by t, and whose
// parameter angles are start and end.
void ExpectMappedArc(const std::string& record, const Point (&plain)[5], const Transform& t,
                     double start, double end);

// Empty when equal, otherwise the first differing offset with the bytes
// around it in hex.
std::string FirstDifference(const std::string& actual, const std::string& expected);

}  // namespace dz::test
