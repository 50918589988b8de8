// Statistics of a ZRG file: records by kind and by layer, the extent, the
// header's texts and the problems that check finds, from one pass.
#include "tools/zrg/stats.h"

#include <cinttypes>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "tools/zrg/dump.h"
#include "zrg/ansi_text.h"
#include "zrg/zrg_shape.h"
#include "zrg/zrg_stream.h"

namespace dz {
namespace {

// A drawing unit was taken as an inch of this many millimetres.
constexpr double kMillimetresPerUnit = 25.3995;
// Problems listed; all are counted.
constexpr std::size_t kListedProblems = 20;

struct Counts {
  std::size_t records = 0, violations = 0, faults = 0;
  std::map<uint16_t, std::size_t> byKind, byLayer;
  ZrgBox box;
  std::vector<std::string> problems;
};

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

nlohmann::json BoxJson(const ZrgBox& b, double divisor) {
  return {{"minX", b.MinX / divisor},
          {"minY", b.MinY / divisor},
          {"maxX", b.MaxX / divisor},
          {"maxY", b.MaxY / divisor},
          {"width", (b.MaxX - b.MinX) / divisor},
          {"height", (b.MaxY - b.MinY) / divisor}};
}

void PrintJson(const std::string& path, const ZrgStream& stream, const Counts& c) {
  using nlohmann::json;
  json doc;
  doc["file"] = path;
  doc["size"] = stream.Size();
  const ZrgHeader& h = stream.Header();
  doc["DrawingName"] = AnsiToUtf8(h.DrawingName, false);
  doc["CreatorText"] = AnsiToUtf8(h.CreatorText, false);
  doc["ProgramText"] = AnsiToUtf8(h.ProgramText, false);
  doc["DateText"] = AnsiToUtf8(h.DateText1, false);
  doc["ObjectCount"] = h.ObjectCount;
  doc["records"] = c.records;
  json kinds = json::object(), layers = json::object();
  for (const auto& [kind, n] : c.byKind)
    kinds[ObjectKindName(kind) + " (" + std::to_string(kind) + ")"] = n;
  for (const auto& [layer, n] : c.byLayer) layers[std::to_string(layer)] = n;
  doc["byKind"] = std::move(kinds);
  doc["byLayer"] = std::move(layers);
  if (c.box.Empty) {
    doc["extent"] = nullptr;
  } else {
    doc["extent"] = {{"mm", BoxJson(c.box, 1.0)},
                     {"drawingUnits", BoxJson(c.box, kMillimetresPerUnit)}};
  }
  doc["violations"] = c.violations;
  doc["faults"] = c.faults;
  doc["problems"] = c.problems;
  std::printf("%s\n", doc.dump(2).c_str());
}

void PrintText(const std::string& path, const ZrgStream& stream, const Counts& c) {
  const ZrgHeader& h = stream.Header();
  std::printf("%s: drawing \"%s\", %llu bytes, %s\n", path.c_str(),
              AnsiToUtf8(h.DrawingName, true).c_str(),
              static_cast<unsigned long long>(stream.Size()),
              Plural(c.records, "record", "records").c_str());
  std::printf("  created by  \"%s\"\n", AnsiToUtf8(h.CreatorText, true).c_str());
  std::printf("  date        \"%s\"\n", AnsiToUtf8(h.DateText1, true).c_str());
  std::printf("  objects     %" PRIu32 " (numbered records from inserted blocks)\n", h.ObjectCount);
  std::printf("  by kind    ");
  if (c.byKind.empty()) std::printf(" none");
  for (const auto& [kind, n] : c.byKind) std::printf(" %s %zu;", ObjectKindName(kind).c_str(), n);
  std::printf("\n  by layer   ");
  if (c.byLayer.empty()) std::printf(" none");
  for (const auto& [layer, n] : c.byLayer) std::printf(" %u: %zu;", layer, n);
  std::printf("\n");
  if (c.box.Empty) {
    std::printf("  extent      none\n");
  } else {
    const ZrgBox& b = c.box;
    std::printf("  extent      x %.6g to %.6g, y %.6g to %.6g mm (%.6g x %.6g mm)\n", b.MinX,
                b.MaxX, b.MinY, b.MaxY, b.MaxX - b.MinX, b.MaxY - b.MinY);
    const double u = kMillimetresPerUnit;
    std::printf("              x %.6g to %.6g, y %.6g to %.6g drawing units (%.6g mm each)\n",
                b.MinX / u, b.MaxX / u, b.MinY / u, b.MaxY / u, u);
  }
  if (c.violations == 0) {
    std::printf("  problems    none\n");
    return;
  }
  std::printf("  problems    %s (%zu that keep it from being drawn)\n",
              Plural(c.violations, "violation", "violations").c_str(), c.faults);
  for (const std::string& p : c.problems) std::printf("    %s\n", p.c_str());
  if (c.violations > c.problems.size())
    std::printf("    and %zu more (zrg check lists them all)\n", c.violations - c.problems.size());
}

}  // namespace

int Stats(const std::string& path, bool json) {
  ZrgOpenFile file;
  std::string error;
  if (!OpenZrgFile(path, file, error)) {
    std::fprintf(stderr, "zrg: %s\n", error.c_str());
    return 2;
  }
  ZrgFileSource source(file.File);
  uint8_t start[sizeof kZrgMagic - 1];
  const std::size_t n = source.Read(start, sizeof start);
  source.Rewind();
  if (!HasZrgMagic({start, n})) {
    std::fprintf(stderr, "zrg: %s: not a ZRG file\n", path.c_str());
    return 1;
  }
  ZrgStream stream(source, file.Size);
  std::vector<ZrgViolation> cut;
  if (!stream.ReadHeader(cut)) {
    for (const ZrgViolation& v : cut)
      std::fprintf(stderr, "zrg: %s: %s\n", path.c_str(), FormatViolation(v).c_str());
    return 1;
  }
  stream.Rewind();
  Counts c;
  ZrgShape shape;
  CheckZrgStream(
      stream,
      [&](const ZrgViolation& v) {
        ++c.violations;
        if (v.Fault) ++c.faults;
        if (c.problems.size() < kListedProblems) c.problems.push_back(FormatViolation(v));
      },
      [&](const ZrgRecord& r) {
        ++c.records;
        ++c.byKind[r.ObjectKind];
        ++c.byLayer[r.LayerIndex];
        if (DecodeShape(r, shape)) c.box.Add(ShapeBox(shape));
      });
  if (json) {
    PrintJson(path, stream, c);
  } else {
    PrintText(path, stream, c);
  }
  std::fflush(stdout);
  return c.faults == 0 ? 0 : 1;
}

}  // namespace dz
