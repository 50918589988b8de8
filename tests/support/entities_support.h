// Helpers of the entity handler tests: records read back entry by entry, hex
// dumps for golden bytes, and a handler run under a chosen block
// transformation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geom/transform.h"
#include "support/test_support.h"

namespace dz::test {

// Entry i of a record as it was written.
struct EntryView {
  uint8_t kind = 0;
  uint8_t flags = 0;
  double x = 0.0;
  double y = 0.0;
  std::string payload;  // the 16 payload bytes
};
EntryView EntryAt(const std::string& record, int i);

// "0a 1b ..." with a line break after every 18 bytes, and back (blanks and
// line breaks ignored).
std::string Hex(std::string_view bytes);
std::string FromHex(std::string_view hex);

// Converts the entity groups in an ENTITIES section and returns the single
// record they give; a failed conversion or another number of records fails
// the test.
std::string OneRecord(const std::vector<Group>& entityGroups);

// Runs handler on entity groups (from the entity's code 0 group on, followed
// by 0/EOF) with CurrentTransform preset to current, as INSERT leaves it.
struct HandlerResult {
  bool ok = false;
  std::string message;  // the error message, if the handler reported one
  std::string record;   // the record appended last, header and entries
};
HandlerResult RunHandler(void (*handler)(Conversion&), const std::vector<Group>& entityGroups,
                         const Transform& current);

}  // namespace dz::test
