// The section order of the modern reader.
#include "convert/modern_sections.h"

#include "blocks/blocks_section.h"
#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/modern_tables.h"
#include "core/output.h"

namespace dz {
namespace {

void SkipSection(Conversion& run) {
  GroupReader& r = run.reader;
  do {
    ReadGroup(run);
    LookupKeyword(run);
  } while (r.GroupCode != 0 || r.KeywordIndex != KwENDSEC);
}

void ReadEntitiesSection(Conversion& run) {
  WriteHeader(run);
  ResetTransformState(run.transform);
  Modern(run).ByBlock = ModernByBlock{};
  DispatchEntities(run);
}

}  // namespace

void ReadModernSections(Conversion& run) {
  GroupReader& r = run.reader;
  bool entities = false;
  ReadGroup(run);
  LookupKeyword(run);
  while (r.GroupCode != 0 || r.KeywordIndex != KwEOF) {
    if (r.GroupCode != 0 || r.KeywordIndex != KwSECTION)
      ReportError(run, Error::IncorrectGroup, GroupLines(run));
    ReadGroup(run);
    LookupKeyword(run);
    if (r.GroupCode != 2) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    switch (r.KeywordIndex) {
      case KwHEADER:
        ReadModernHeader(run);  // returns with the group after the section
        continue;
      case KwTABLES:
        ReadModernTables(run);
        break;
      case KwBLOCKS:
        ReadBlocksSection(run);
        break;
      case KwENTITIES:
        if (entities) ReportError(run, Error::IncorrectGroup, GroupLines(run));
        ReadEntitiesSection(run);
        entities = true;
        break;
      default:
        SkipSection(run);
        break;
    }
    ReadGroup(run);
    LookupKeyword(run);
  }
  if (!entities) ReportError(run, Error::IncorrectGroup, GroupLines(run));
}

}  // namespace dz
