// DXF group reader: turns the input into code/value pairs, one per ReadGroup
// call, counts lines for error messages and recognises keywords.
#pragma once

#include <cstdint>

#include "core/errors.h"

namespace dz {

struct Conversion;

// Positions in the keyword table.
enum Keyword : int16_t {
  KwNone = -1,
  KwSECTION = 0, KwENDSEC, KwHEADER, KwTABLES, KwTABLE, KwENDTAB, KwVPORT, KwLTYPE, KwLAYER,
  KwSTYLE, KwVIEW, KwUCS, KwDWGMGR, KwBLOCKS, KwBLOCK, KwENDBLK, KwATTDEF, KwENTITIES, KwLINE,
  KwCIRCLE, KwARC, KwSOLID, KwTEXT, KwSHAPE, KwINSERT, KwATTRIB, KwSEQEND, KwPOLYLINE, KwVERTEX,
  KwTRACE, KwDIMENSION, Kw3DFACE, KwPOINT, KwEOB, KwEOF, Kw3DLINE,
};

extern const char* const KeywordTable[36];

// Reads the next group that is not a comment (Errors 7, 8, 9).
void ReadGroup(Conversion& run);
// Sets KeywordIndex from GroupValue.
void LookupKeyword(Conversion& run);
// GroupValue as a 16-bit decimal integer into IntValue (Error 4).
void ParseInt(Conversion& run);
// GroupValue as a finite decimal number into DoubleValue (Error 5).
void ParseDouble(Conversion& run);

// The lines of the group just read: its code line and its value line.
At GroupLines(const Conversion& run);
// The line being read, one past the last one consumed.
At NextLine(const Conversion& run);
// A definition from the code line start of its code 0 group up to the line
// before the code 0 group that ended it.
At DefinitionLines(const Conversion& run, int32_t start);

// Makes the reader's input the given file with an empty buffer of the input
// slot for the current BlockDepth.
void InstallFreshReaderState(Conversion& run);

// Error 13 if the group was seen before (entry is the value line where it
// was, 0 if it was not); otherwise records its value line.
void MarkSeen(Conversion& run, int32_t& entry);

// The parsing rules on their own, for tests and tools: true and the value
// when text begins with a number of the kind.
bool ParseIntText(const char* text, int16_t* value);
bool ParseDoubleText(const char* text, int length, double* value);

}  // namespace dz
