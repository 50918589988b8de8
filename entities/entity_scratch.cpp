// Working storage of the entities, made on first use.
#include "entities/entity_scratch.h"

#include "core/conversion.h"
#include "entities/mtext_format.h"

namespace dz {
namespace {

void DestroyEntityScratch(EntityScratch* scratch) {
  delete scratch;
}

}  // namespace

EntityScratch& Scratch(Conversion& run) {
  if (!run.entityScratch) {
    run.entityScratch = std::unique_ptr<EntityScratch, void (*)(EntityScratch*)>(
        new EntityScratch, DestroyEntityScratch);
    EntityScratch& s = *run.entityScratch;
    // Left uninitialised: only the entries a drawing uses are ever touched.
    s.MeshVertices.reset(new MeshPoint[kMaxMeshVertices]);
    s.PreviousRow.reset(new MeshPoint[kMaxMeshVertices]);
    s.FirstRow.reset(new MeshPoint[kMaxMeshVertices]);
    s.CodePoints.reset(new char32_t[kValueBufferSize]);
    s.HeldVertices.reset(new HeldVertex[kMaxHeldVertices]);
  }
  return *run.entityScratch;
}

SplineScratch& SplineStorage(Conversion& run) {
  EntityScratch& s = Scratch(run);
  if (!s.Spline) s.Spline = std::make_unique<SplineScratch>();
  return *s.Spline;
}

std::span<char32_t> MtextStorage(Conversion& run) {
  EntityScratch& s = Scratch(run);
  if (!s.MtextText) s.MtextText.reset(new char32_t[kMaxMtextLength]);
  return {s.MtextText.get(), kMaxMtextLength};
}

}  // namespace dz
