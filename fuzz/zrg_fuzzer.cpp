// Fuzz target of the ZRG side: reads its input as a ZRG file with the
// whole-file reader, the streaming reader and the checker, and draws what
// the checker passes, into a small image and into SVG. It checks what they
// promise: the readers agree and stay inside the bytes; a file without
// faults has every record of a known kind drawable; drawing never puts
// cairo into an error state. A broken promise aborts.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zrg/render.h"
#include "zrg/render_svg.h"
#include "zrg/zrg_reader.h"
#include "zrg/zrg_shape.h"
#include "zrg/zrg_stream.h"

namespace {

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

bool IsKnownKind(uint16_t kind) {
  return kind == 1 || kind == 6 || kind == 20 || kind == 21 || kind == 60;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::vector<dz::ZrgViolation> violations = dz::CheckZrg(bytes);
  const dz::ZrgFile file = dz::ParseZrg(bytes);
  for (const dz::ZrgViolation& v : violations)
    if (v.Offset > size) Broken("a violation lies past the end of the file");
  for (const dz::ZrgRecord& r : file.Records) {
    if (r.Offset + 90 > size) Broken("a record header lies past the end of the file");
    if (r.Entries.size() > r.EntryCount) Broken("more entries kept than the record has");
    for (const dz::ZrgEntry& e : r.Entries)
      if (e.Offset + 18 > size) Broken("an entry lies past the end of the file");
  }

  dz::ZrgMemorySource source(bytes);
  dz::ZrgStream stream(source, size);
  dz::RenderOptions options;
  options.Width = 64;
  std::size_t seen = 0;
  const dz::ZrgScan scan = dz::ScanZrg(stream, options, [&](const dz::ZrgViolation& v) {
    if (seen >= violations.size() || violations[seen].Text != v.Text)
      Broken("the streaming check differs from CheckZrg");
    ++seen;
  });
  if (seen != violations.size()) Broken("the streaming check differs from CheckZrg");
  if (scan.Records != file.Records.size()) Broken("the readers see different records");
  if (scan.Faults > 0) return 0;

  dz::ZrgShape shape;
  for (const dz::ZrgRecord& r : file.Records)
    if (IsKnownKind(r.ObjectKind) && !dz::DecodeShape(r, shape))
      Broken("a record that passed the check cannot be drawn");

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 48);
  cairo_t* cr = cairo_create(surface);
  std::string error;
  const bool drawn = dz::DrawZrg(cr, stream, scan.Box, 0, 0, 64, 48, options, error);
  if (!drawn || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "%s\n", error.c_str());
    Broken("drawing a file without faults failed");
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  if (!dz::WriteZrgSvg(stream, scan.Box, "/dev/null", 64, 48, options, error))
    Broken("writing the SVG of a file without faults failed");
  return 0;
}
