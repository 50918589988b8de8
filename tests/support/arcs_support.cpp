#include "support/arcs_support.h"

#include <bit>
#include <cstdio>
#include <memory>

#include "convert/convert_file.h"
#include "convert/entity_handlers.h"
#include "core/conversion.h"
#include "core/dispatch.h"
#include "zrg/zrg_writer.h"

namespace dz::test {
namespace {

void Put(std::string& out, std::size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

std::string Hex(const std::string& bytes, std::size_t from, std::size_t to) {
  std::string out;
  char buf[4];
  for (std::size_t i = from; i < to && i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x ", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  return out;
}

}  // namespace

PairEntry PairEntryAt(const std::string& record, int i) {
  const ZrgRecord fields = Fields(record);
  const ZrgEntry& e = fields.Entries.at(static_cast<std::size_t>(i));
  return {e.EntryKind, e.EntryFlags, e.X, e.Y};
}

std::string RecordBytes(const RecordFields& f, const std::vector<PairEntry>& entries) {
  std::string out(90 + 18 * entries.size(), '\0');
  Put(out, 12, out.size(), 4);  // RecordLength
  Put(out, 16, 90, 2);          // HeaderLength
  Put(out, 60, f.kind, 2);
  Put(out, 62, f.layerIndex, 2);
  Put(out, 64, f.objectNumber, 4);
  Put(out, 68, f.color, 4);
  Put(out, 72, f.color, 4);
  Put(out, 76, f.color, 4);
  Put(out, 80, 1, 2);  // OutlineMode
  Put(out, 86, f.lineType, 2);
  Put(out, 88, f.lineWidth, 2);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = 90 + 18 * i;
    out[at] = static_cast<char>(entries[i].kind);
    out[at + 1] = static_cast<char>(entries[i].flags);
    Put(out, at + 2, std::bit_cast<uint64_t>(entries[i].x), 8);
    Put(out, at + 10, std::bit_cast<uint64_t>(entries[i].y), 8);
  }
  return out;
}

std::vector<std::string> RecordsInBlock(const std::vector<Group>& entities,
                                        const Transform& transform) {
  ScratchDir dir;
  std::vector<Group> list = entities;
  list.push_back({0, "EOB"});
  WriteFile(dir.File("BLOCK.TXT"), Dxf(list));
  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, SystemFiles());
  run->paths.InputPath.Assign(dir.File("BLOCK.TXT").c_str());
  run->paths.OutputPath.Assign(dir.File("OUT.ZRG").c_str());
  OpenFiles(*run);
  run->reader.InputHandle = run->reader.DxfHandle;
  ResetLayerTable(*run);
  WriteHeader(*run);
  run->handlers = &EntityHandlers();
  run->reader.BlockDepth = 1;
  run->transform.CurrentTransform = transform;
  DispatchEntities(*run);
  run->reader.BlockDepth = 0;
  CloseFiles(*run);
  return Records(ReadFile(dir.File("OUT.ZRG")));
}

void ExpectMappedArc(const std::string& record, const Point (&plain)[5], const Transform& t,
                     double start, double end) {
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Point mapped;
    TransformPoint(mapped, plain[i], t);
    const PairEntry e = PairEntryAt(record, i);
    EXPECT_EQ(e.x, mapped.x);
    EXPECT_EQ(e.y, mapped.y);
  }
  const PairEntry angles = PairEntryAt(record, 5);
  EXPECT_NEAR(angles.x, start, 1e-12);
  EXPECT_NEAR(angles.y, end, 1e-12);
}

std::string FirstDifference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return {};
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at >= 8 ? at - 8 : 0;
  char head[96];
  std::snprintf(head, sizeof head, "sizes %zu and %zu, first difference at offset %zu\n",
                actual.size(), expected.size(), at);
  return head + std::string("actual:   ") + Hex(actual, from, at + 8) +
         "\nexpected: " + Hex(expected, from, at + 8);
}

}  // namespace dz::test
