// Peer benchmark: reads a DXF file with dxflib and touches every entity's
// coordinates, so that nothing of the parse can be skipped.
//
//   dxflib_read FILE
#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cstdio>

namespace {

class Touch final : public DL_CreationAdapter {
 public:
  double sum = 0.0;
  long entities = 0;

  void addPoint(const DL_PointData& d) override { Add(d.x + d.y); }
  void addLine(const DL_LineData& d) override { Add(d.x1 + d.y1 + d.x2 + d.y2); }
  void addArc(const DL_ArcData& d) override { Add(d.cx + d.cy + d.radius + d.angle1 + d.angle2); }
  void addCircle(const DL_CircleData& d) override { Add(d.cx + d.cy + d.radius); }
  void addText(const DL_TextData& d) override {
    Add(d.ipx + d.ipy + d.height + static_cast<double>(d.text.size()));
  }
  void addSolid(const DL_SolidData& d) override { Add(Corners(d)); }
  void addTrace(const DL_TraceData& d) override { Add(Corners(d)); }
  void addPolyline(const DL_PolylineData& d) override { Add(d.flags); }
  void addVertex(const DL_VertexData& d) override { Add(d.x + d.y + d.bulge); }
  void addInsert(const DL_InsertData& d) override { Add(d.ipx + d.ipy + d.sx + d.sy + d.angle); }
  void addBlock(const DL_BlockData& d) override { Add(d.bpx + d.bpy); }

 private:
  void Add(double v) {
    sum += v;
    ++entities;
  }
  static double Corners(const DL_TraceData& d) {
    double s = 0.0;
    for (int i = 0; i < 4; ++i) s += d.x[i] + d.y[i];
    return s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dxflib_read FILE\n");
    return 2;
  }
  Touch touch;
  DL_Dxf dxf;
  if (!dxf.in(argv[1], &touch)) {
    std::fprintf(stderr, "dxflib_read: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("%ld entities, checksum %.6g\n", touch.entities, touch.sum);
  return 0;
}
