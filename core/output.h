// The output step of a run: the ZRG writer on the run's target file, with
// its statuses turned into numbered errors, the numbering of objects and
// the caller's bound on the number of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/files/files.h"
#include "zrg/zrg_writer.h"

namespace dz {

struct Conversion;

struct OutputState {
  FileHandle OutputHandle = kNoFile;
  bool OutputCreated = false;  // this run created TempTarget
  bool ReplacesFile = false;   // FinalTarget was a regular file when the run started
  // Where a target of "-" goes: the finished file is copied there instead
  // of taking the target's place (the command line's standard output). The
  // caller's setting, it outlives the run.
  FileHandle StreamHandle = kNoFile;
  // Objects of inserted blocks are numbered from 1 in every run.
  uint32_t ObjectCounter = 0;
  // Records appended in this run, and at most how many a run may append
  // (0: no limit). The limit is the caller's setting and outlives the run.
  uint64_t RecordCount = 0;
  uint64_t RecordLimit = 0;
};

// The header of the target file, gathered as its first bytes; the counters
// start again.
void WriteHeader(Conversion& run);
// Starts the record buffer for a new record and gives it its object number:
// records inside inserted blocks are numbered from 1, all others get 0.
void BeginRecord(Conversion& run);
// Writes the record buffer (Error 3 for a file that cannot take it, Error
// 21 for a value that is not finite; a stop past the record limit).
void AppendRecord(Conversion& run);
// AppendRecord of the record buffer with values added as its entries (see
// PairValues), laid out in the output at once; the record buffer's entries
// are left as they are. Made for the records the converter writes so: lines
// <2>, ellipses <3>, filled polygons <4> and elliptical arcs <5, 1>.
template <std::size_t Points, std::size_t Params = 0>
void AppendPairRecord(Conversion& run, const PairValues<Points, Params>& values);
// Writes what is gathered to the target file (Error 3).
void FlushOutput(Conversion& run);
// Writes the header again, at the start of the target through the run's
// own handle, with the file's length and object count (Error 3).
void RewriteHeader(Conversion& run);
// Makes the target's bytes durable, so that the name it is about to take
// never holds less than a whole file, whatever happens next (Error 3).
void SyncOutput(Conversion& run);
// Copies the finished target to StreamHandle (Error 3).
void CopyOutputToStream(Conversion& run);

// The conversion time: SOURCE_DATE_EPOCH (as UTC) when it is set to a valid
// number of seconds, otherwise the current local time.
std::tm ConversionTime();

}  // namespace dz
