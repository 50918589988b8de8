// Peer benchmark: reads a DXF file into a dime model and touches every
// entity's coordinates, blocks and polyline vertices included.
//
//   dime_read FILE
#include <dime/Input.h>
#include <dime/Model.h>
#include <dime/entities/Arc.h>
#include <dime/entities/Circle.h>
#include <dime/entities/Insert.h>
#include <dime/entities/Line.h>
#include <dime/entities/Point.h>
#include <dime/entities/Polyline.h>
#include <dime/entities/Solid.h>
#include <dime/entities/Text.h>
#include <dime/entities/Trace.h>
#include <dime/entities/Vertex.h>

#include <cstdio>

namespace {

struct Touch {
  double sum = 0.0;
  long entities = 0;
};

double Xy(const dimeVec3f& v) {
  return v.x + v.y;
}

bool Visit(const dimeState* const, dimeEntity* e, void* data) {
  Touch& t = *static_cast<Touch*>(data);
  ++t.entities;
  dimeVec3f v;
  switch (e->typeId()) {
    case dimeBase::dimeLineType: {
      auto* line = static_cast<dimeLine*>(e);
      t.sum += Xy(line->getCoords(0)) + Xy(line->getCoords(1));
      break;
    }
    case dimeBase::dimePointType:
      t.sum += Xy(static_cast<dimePoint*>(e)->getCoords());
      break;
    case dimeBase::dimeCircleType: {
      auto* c = static_cast<dimeCircle*>(e);
      t.sum += Xy(c->getCenter()) + c->getRadius();
      break;
    }
    case dimeBase::dimeArcType: {
      auto* a = static_cast<dimeArc*>(e);
      a->getCenter(v);
      t.sum += Xy(v) + a->getRadius() + a->getStartAngle() + a->getEndAngle();
      break;
    }
    case dimeBase::dimeTextType: {
      auto* text = static_cast<dimeText*>(e);
      text->getOrigin(v);
      t.sum += Xy(v) + text->getHeight();
      break;
    }
    case dimeBase::dimeSolidType:
    case dimeBase::dimeTraceType: {
      auto* f = static_cast<dimeFaceEntity*>(e);
      for (int i = 0; i < 4; ++i) t.sum += Xy(f->getVertex(i));
      break;
    }
    case dimeBase::dimeVertexType:
      t.sum += Xy(static_cast<dimeVertex*>(e)->getCoords());
      break;
    case dimeBase::dimeInsertType:
      t.sum += Xy(static_cast<dimeInsert*>(e)->getInsertionPoint());
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dime_read FILE\n");
    return 2;
  }
  dimeInput in;
  if (!in.setFile(argv[1])) {
    std::fprintf(stderr, "dime_read: cannot open %s\n", argv[1]);
    return 1;
  }
  dimeModel model;
  if (!model.read(&in)) {
    std::fprintf(stderr, "dime_read: cannot read %s\n", argv[1]);
    return 1;
  }
  Touch touch;
  // Blocks and vertices too, but INSERTs are not expanded: the read is measured.
  model.traverseEntities(Visit, &touch, true, false, true);
  std::printf("%ld entities, checksum %.6g\n", touch.entities, touch.sum);
  return 0;
}
