// DXF group reader: turns the input into code/value pairs, one per ReadGroup
// call, counts lines for error messages and recognises keywords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/errors.h"
#include "core/fixed_text.h"
#include "core/limits.h"
#include "platform/files/files.h"

namespace dz {

struct Conversion;
struct DecodedGroup;
struct DecodedGroups;

// The reader's input as one unit, saved and restored whole when the input is
// switched between the drawing and a block. Each input slot (the drawing,
// and one block file per nesting depth) has a buffer of its own, so a saved
// state stays valid while a nested input is read. A block kept in memory is
// read from its decoded groups instead (Replay), without a buffer.
struct ReaderState {
  char* InputBuffer = nullptr;
  int32_t InputPos = 0;
  int32_t InputFill = -1;   // -1: nothing read yet
  bool InputEnded = false;  // a Ctrl-Z was met: the input ends there
  int ReadError = 0;        // why the input ended early: the failed read's errno value
  // The decoded block being read, if any: its groups, their texts, the
  // index of the next group and the number of groups.
  DecodedGroup* Replay = nullptr;
  const char* ReplayText = nullptr;
  uint32_t ReplayNext = 0;
  uint32_t ReplayCount = 0;
  DecodedGroups* ReplaySource = nullptr;  // whose groups Replay points into
};

struct GroupReader {
  FileHandle DxfHandle = kNoFile;    // the drawing, open for the whole run
  FileHandle InputHandle = kNoFile;  // what is read now: the drawing or a block file
  ReaderState State;
  int32_t LineCount = 0;
  // The code line as read from a file; empty while a decoded block is read.
  char CodeLine[kLineBufferSize] = {};
  int16_t CodeLineLength = 0;
  char ValueLine[kValueBufferSize] = {};
  int16_t ValueLineLength = 0;
  int16_t GroupCode = 0;
  char GroupValue[kValueBufferSize] = {};
  int16_t GroupValueLength = 0;
  int16_t KeywordIndex = -1;
  int16_t IntValue = 0;
  double DoubleValue = 0.0;
  int16_t BlockDepth = 0;
  FixedText<kMaxTextLength> CurrentBlockName;  // the block being expanded or stored
  // The modern reader's lines: a value line keeps up to kMaxModernLine
  // characters (the rest of a longer one is dropped and ValueTruncated set),
  // and a last line without a line break counts as a line.
  bool ModernLines = false;
  bool ValueTruncated = false;
  // The decoded group just read, whose parsed value ParseDouble and ParseInt
  // keep; nullptr when the group was read from a file.
  DecodedGroup* ReplayedGroup = nullptr;
  // Set while a handler reads definitions that it keeps for later copies in
  // a form of its own (a polyline's vertices): their readings are not kept
  // one by one as well.
  bool HandlerKeeping = false;

  std::unique_ptr<char[]> Buffers[kInputSlots];  // allocated on first use
};

// Positions in the keyword table.
enum Keyword : int16_t {
  KwNone = -1,
  KwSECTION = 0,
  KwENDSEC,
  KwHEADER,
  KwTABLES,
  KwTABLE,
  KwENDTAB,
  KwVPORT,
  KwLTYPE,
  KwLAYER,
  KwSTYLE,
  KwVIEW,
  KwUCS,
  KwDWGMGR,
  KwBLOCKS,
  KwBLOCK,
  KwENDBLK,
  KwATTDEF,
  KwENTITIES,
  KwLINE,
  KwCIRCLE,
  KwARC,
  KwSOLID,
  KwTEXT,
  KwSHAPE,
  KwINSERT,
  KwATTRIB,
  KwSEQEND,
  KwPOLYLINE,
  KwVERTEX,
  KwTRACE,
  KwDIMENSION,
  Kw3DFACE,
  KwPOINT,
  KwEOB,
  KwEOF,
  Kw3DLINE,
};

extern const char* const KeywordTable[36];

// Reads the next group that is not a comment (Errors 7, 8, 9).
void ReadGroup(Conversion& run);
// ReadGroup in two steps, for a file: when the group's lines start at a
// multiple of 32, the check made there (the counter kept alive, a stop
// asked for), then the group read.
[[gnu::noinline]] void CheckAtLine(Conversion& run);
void ReadCheckedFileGroup(Conversion& run);
// The usual group of a file, both its lines short and whole in the buffer,
// found and not yet consumed: ReadGroup's quick way in steps, so that a
// reading that needs only a group's number can take it from the buffer.
struct QuickGroup {
  const char* Start;  // the code line
  const char* Value;  // the value line, whose first 32 bytes lie in the buffer
  uint16_t CodeLength;
  uint16_t ValueLength;  // both without the CR LF or LF that ends them
  uint16_t Size;         // the bytes of both lines
  int16_t Code;          // never 999: comments take the full way
  bool WholeWord;        // the value line is its own first word
};
// False, with nothing found, when the next group needs ReadGroup's full
// way: a decoded block, a group that is not the usual one, a comment. The
// check of the line (CheckAtLine) must have been made.
bool PeekQuickGroup(const GroupReader& r, QuickGroup* g);
// What ReadGroup does with the group found.
void CompleteQuickGroup(GroupReader& r, const QuickGroup& g);
// The group found consumed as ReadGroup would consume it, its lines counted,
// without delivering its code or lines: they stay those of the group before.
void PassQuickGroup(GroupReader& r, const QuickGroup& g);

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
// Makes the reader's input the decoded groups, from their first one, with
// LineCount 0. Reading past their last group is Error 7, as reading past the
// end of a file is.
void InstallDecodedInput(Conversion& run, DecodedGroups& groups);

// The first bytes of the input, read into the buffer of a fresh reader state
// without consuming them: the first piece the input gives, and with more
// one piece more (false when the buffer is full or the input has ended).
// The input reads on from its first byte. Called before the first group of
// the input is read.
std::string_view PeekInput(Conversion& run);
bool PeekMore(Conversion& run);
// Consumes n bytes of what PeekInput showed (a byte order mark).
void SkipPeekedBytes(Conversion& run, int n);

// Error 13 if the group was seen before (entry is the value line where it
// was, 0 if it was not); otherwise records its value line.
void MarkSeen(Conversion& run, int32_t& entry);

// The parsing rules on their own, for tests and tools: true and the value
// when text begins with a number of the kind.
bool ParseIntText(const char* text, int16_t* value);
bool ParseInt32Text(const char* text, int32_t* value);
// GroupValue as a 32-bit decimal integer (Error 4).
int32_t ParseInt32(Conversion& run);
bool ParseDoubleText(const char* text, int length, double* value);
// What ParseDouble takes from a value of length characters: true and the
// number, or false for Error 5.
bool ParseDoubleValue(const char* text, std::size_t length, double* value);

// Where the first word of a value line is (GroupValue): after the blanks it
// begins with, up to the next blank or zero byte.
struct WordSpan {
  std::size_t start;
  std::size_t length;
};
WordSpan FirstWord(const char* line, std::size_t length);

}  // namespace dz
