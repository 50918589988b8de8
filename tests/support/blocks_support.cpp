#include "support/blocks_support.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace dz::test {

std::vector<Group> Block(const std::string& name, const std::string& baseX,
                         const std::string& baseY, const std::vector<Group>& entities) {
  std::vector<Group> g = {{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, baseX}, {20, baseY}};
  g.insert(g.end(), entities.begin(), entities.end());
  g.push_back({0, "ENDBLK"});
  g.push_back({8, "0"});
  return g;
}

std::vector<Group> Insert(const std::string& name, const std::string& x, const std::string& y,
                          const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "INSERT"}, {8, "0"}, {2, name}, {10, x}, {20, y}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> Line(const std::string& x1, const std::string& y1, const std::string& x2,
                        const std::string& y2, const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "LINE"}, {8, "0"}, {10, x1}, {20, y1}, {11, x2}, {21, y2}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> PointAt(const std::string& x, const std::string& y,
                           const std::vector<Group>& more) {
  std::vector<Group> g = {{0, "POINT"}, {8, "0"}, {10, x}, {20, y}};
  g.insert(g.end(), more.begin(), more.end());
  return g;
}

std::vector<Group> Join(const std::vector<std::vector<Group>>& parts) {
  std::vector<Group> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string BlocksAndEntities(const std::vector<std::vector<Group>>& blocks,
                              const std::vector<Group>& entities) {
  std::vector<Group> all = {{0, "SECTION"}, {2, "BLOCKS"}};
  for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
  all.push_back({0, "ENDSEC"});
  all.push_back({0, "SECTION"});
  all.push_back({2, "ENTITIES"});
  all.insert(all.end(), entities.begin(), entities.end());
  all.push_back({0, "ENDSEC"});
  all.push_back({0, "EOF"});
  return Dxf(all);
}

std::vector<LineRecord> LineRecords(const std::string& zrg) {
  std::vector<LineRecord> lines;
  const std::vector<uint8_t> bytes(zrg.begin(), zrg.end());
  for (const ZrgRecord& r : ParseZrg(bytes).Records) {
    if (r.ObjectKind != KindLine || r.Entries.size() < 2) continue;
    lines.push_back({r.Entries[0].X, r.Entries[0].Y, r.Entries[1].X, r.Entries[1].Y, r.ObjectNumber,
                     r.Color1, r.LineType});
  }
  return lines;
}

}  // namespace dz::test
