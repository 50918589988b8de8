// The BLOCKS section: every block definition is streamed, line by line as the
// reader read it, into a block file of its own, and decoded into groups kept
// in memory while the blocks fit their budget. Nothing is converted here: an
// INSERT expands the block from its decoded groups, or reads its file again.
#include "blocks/blocks_section.h"

#include <cstring>

#include "blocks/block_store.h"
#include "core/conversion.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "core/group_table.h"

namespace dz {
namespace {

void SetBlockName(Conversion& run, FieldValue&, void*) {
  GroupReader& r = run.reader;
  r.CurrentBlockName.Assign({r.GroupValue, static_cast<std::size_t>(r.GroupValueLength)});
}

// A base point coordinate is kept as read (no unit factor). One that the
// block file cannot hold as a line is an illegal value on its own line.
void CheckBaseCoordinate(Conversion& run, FieldValue& value, void*) {
  char text[kTextBufferSize];
  if (!FormatBaseCoordinate(value.number, text, sizeof text))
    ReportError(run, Error::IllegalValue, GroupLines(run));
}

constexpr GroupField kBlockFields[] = {{2, Take::Present, Need::Required, SetBlockName},
                                       {70, Take::Present, Need::Required},
                                       {10, Take::Double, Need::Required, CheckBaseCoordinate},
                                       {20, Take::Double, Need::Required, CheckBaseCoordinate}};

// The modern reader's block names are whole value lines ("Title block") of
// up to 255 characters (Error 14); only the name is required, the base
// point defaults to the origin.
void SetModernBlockName(Conversion& run, FieldValue&, void*) {
  GroupReader& r = run.reader;
  if (r.ValueLineLength > kMaxTextLength) ReportError(run, Error::NameTooLong, GroupLines(run));
  r.CurrentBlockName.Assign({r.ValueLine, static_cast<std::size_t>(r.ValueLineLength)});
}

constexpr GroupField kModernBlockFields[] = {
    {2, Take::Present, Need::Required, SetModernBlockName},
    {70, Take::Present},
    {10, Take::Double, Need::Optional, CheckBaseCoordinate},
    {20, Take::Double, Need::Optional, CheckBaseCoordinate},
    {30, Take::Double}};

// The end of a block's entities: in the R12 reader the value ENDBLK under
// any code (an error unless the code is 0), in the modern reader only a
// code 0 group ENDBLK.
bool EndsBlock(const Conversion& run) {
  const GroupReader& r = run.reader;
  return r.KeywordIndex == KwENDBLK && (r.GroupCode == 0 || !run.drawing.Modern);
}

template <std::size_t N>
void ReadBlockHeader(Conversion& run, const GroupField (&fields)[N]) {
  BlockStore& b = Blocks(run);
  Groups g(fields);
  ReadDefinitionGroups(run, g, Error::IncompleteBlock);
  b.BlockBaseX = g.Number(10, 0.0);
  b.BlockBaseY = g.Number(20, 0.0);
  b.BlockBaseZ = 0.0;
  for (std::size_t i = 0; i < N; ++i)
    if (fields[i].code == 30) b.BlockBaseZ = g.Number(30, 0.0);
}

// Called with 0/BLOCK read; returns with the group after the ENDBLK entity
// read and looked up.
void ReadBlockDefinition(Conversion& run) {
  GroupReader& r = run.reader;
  if (run.drawing.Modern)
    ReadBlockHeader(run, kModernBlockFields);
  else
    ReadBlockHeader(run, kBlockFields);

  CreateBlockFile(run);
  if (run.drawing.Modern) KeepBlockBaseZ(run);
  WriteBlockHeader(run);
  // Every group up to ENDBLK is copied, the header's closing 0 group first.
  // The keyword test is made whatever the code, so a value ENDBLK under any
  // other code ends the copy too, and is an error below.
  while (!EndsBlock(run)) {
    WriteBlockLine(run, r.CodeLine);
    WriteBlockLine(run, r.ValueLine);
    DecodeBlockGroup(run);
    ReadGroup(run);
    LookupKeyword(run);
  }
  if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  FinishBlock(run);

  // The groups of the ENDBLK entity itself are not needed.
  do {
    ReadGroup(run);
    LookupKeyword(run);
  } while (r.GroupCode != 0);
}

}  // namespace

void ReadBlocksSection(Conversion& run) {
  GroupReader& r = run.reader;
  ReadGroup(run);
  LookupKeyword(run);
  if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  while (r.KeywordIndex != KwENDSEC) {
    if (r.KeywordIndex != KwBLOCK) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    ReadBlockDefinition(run);
  }
}

}  // namespace dz
