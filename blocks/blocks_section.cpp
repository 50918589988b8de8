// The BLOCKS section: every block definition is streamed, line by line as the
// reader read it, into a block file of its own. Nothing is converted here;
// the entities are read again when an INSERT expands the block.
#include "blocks/blocks_section.h"

#include <cstring>

#include "blocks/block_store.h"
#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/errors.h"

namespace dz {
namespace {

// A base point coordinate, kept as read (no unit factor). One that the block
// file cannot hold as a line is an illegal value on its own line.
double ReadBaseCoordinate(Conversion& run) {
  ParseDouble(run);
  char text[kTextBufferSize];
  if (!FormatBaseCoordinate(run.reader.DoubleValue, text, sizeof text)) ReportError(run, Error::IllegalValue, GroupLines(run));
  return run.reader.DoubleValue;
}

// Called with 0/BLOCK read; returns with the group after the ENDBLK entity
// read and looked up.
void ReadBlockDefinition(Conversion& run) {
  GroupReader& r = run.reader;
  BlockStore& b = run.blocks;
  int32_t seen[14];  // 2, 70, 10, 20
  ClearSeenLines(seen, 14);
  const int32_t firstLine = r.LineCount - 1;

  for (;;) {
    ReadGroup(run);
    if (r.GroupCode == 0) break;
    switch (r.GroupCode) {
      case 2:
        MarkSeen(run, seen[0]);
        std::memcpy(r.CurrentBlockName, r.GroupValue,
                    static_cast<std::size_t>(r.GroupValueLength) + 1);
        break;
      case 70:
        MarkSeen(run, seen[1]);
        break;
      case 10:
        MarkSeen(run, seen[2]);
        b.BlockBaseX = ReadBaseCoordinate(run);
        break;
      case 20:
        MarkSeen(run, seen[3]);
        b.BlockBaseY = ReadBaseCoordinate(run);
        break;
      default:
        break;
    }
  }
  if (!AllSeen(seen, 4)) ReportError(run, Error::IncompleteBlock, DefinitionLines(run, firstLine));

  CreateBlockFile(run);
  WriteBlockHeader(run);
  // Every group up to ENDBLK is copied, the header's closing 0 group first.
  // The keyword test is made whatever the code, so a value ENDBLK under any
  // other code ends the copy too, and is an error below.
  for (;;) {
    LookupKeyword(run);
    if (r.KeywordIndex == KwENDBLK) break;
    WriteBlockLine(run, r.CodeLine);
    WriteBlockLine(run, r.ValueLine);
    ReadGroup(run);
  }
  if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
  WriteBlockLine(run, "  0");
  WriteBlockLine(run, "EOB");
  CloseWrittenBlockFile(run);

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
