// DXF group reader: turns the input into code/value pairs, one per ReadGroup
// call, counts lines for error messages and recognises keywords.
//
// The input is read as DOS text: CR LF is delivered as LF, a lone CR stays
// part of its line, and a byte 0x1A ends the input.
#include "core/group_reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/conversion.h"
#include "core/decoded_groups.h"
#include "core/errors.h"
#include "core/quick_number.h"

namespace dz {

constexpr const char* const KeywordTable[36] = {
    "SECTION",  "ENDSEC", "HEADER", "TABLES",    "TABLE",  "ENDTAB", "VPORT",  "LTYPE",  "LAYER",
    "STYLE",    "VIEW",   "UCS",    "DWGMGR",    "BLOCKS", "BLOCK",  "ENDBLK", "ATTDEF", "ENTITIES",
    "LINE",     "CIRCLE", "ARC",    "SOLID",     "TEXT",   "SHAPE",  "INSERT", "ATTRIB", "SEQEND",
    "POLYLINE", "VERTEX", "TRACE",  "DIMENSION", "3DFACE", "POINT",  "EOB",    "EOF",    "3DLINE",
};

namespace {

// The keyword lookup: a perfect hash of a word's first three characters, its
// last one and its length names the only entry of KeywordTable that the word
// can equal. The table is checked for collisions when it is compiled.
constexpr std::size_t KeywordLength(const char* k) {
  std::size_t n = 0;
  while (k[n]) ++n;
  return n;
}

constexpr uint32_t KeywordKey(const char* w, std::size_t length) {
  auto c = [](char ch) { return static_cast<uint32_t>(static_cast<unsigned char>(ch)); };
  return (c(w[0]) | c(w[1]) << 8 | c(w[2]) << 16 | c(w[length - 1]) << 24) ^
         static_cast<uint32_t>(length);
}

constexpr int kKeywordSlotBits = 6;
constexpr int KeywordSlot(uint32_t key) {
  return static_cast<int>((key * 0xB65BCEAFu) >> (32 - kKeywordSlotBits));
}

constexpr std::size_t kKeywordBytes = 16;

struct KeywordIndexTable {
  int8_t Slot[1 << kKeywordSlotBits];  // the keyword of each slot, -1 if none
  uint8_t Length[kKeywordCount];
  char Bytes[kKeywordCount][kKeywordBytes];  // each keyword, zero-filled
  std::size_t MinLength, MaxLength;
  int Collisions;
};

constexpr KeywordIndexTable BuildKeywordIndex() {
  KeywordIndexTable t{};
  for (int8_t& slot : t.Slot) slot = -1;
  t.MinLength = 255;
  for (int i = 0; i < kKeywordCount; ++i) {
    const std::size_t n = KeywordLength(KeywordTable[i]);
    t.Length[i] = static_cast<uint8_t>(n);
    for (std::size_t k = 0; k < n && k < kKeywordBytes; ++k) t.Bytes[i][k] = KeywordTable[i][k];
    if (n < t.MinLength) t.MinLength = n;
    if (n > t.MaxLength) t.MaxLength = n;
    int8_t& slot = t.Slot[KeywordSlot(KeywordKey(KeywordTable[i], n))];
    if (slot >= 0) ++t.Collisions;
    slot = static_cast<int8_t>(i);
  }
  return t;
}

constexpr KeywordIndexTable kKeywordIndex = BuildKeywordIndex();
static_assert(kKeywordIndex.Collisions == 0 && kKeywordIndex.MinLength >= 3,
              "the keyword hash must give every keyword a slot of its own");
static_assert(kKeywordIndex.MaxLength < kKeywordBytes);

// Whether the word of len characters (len at most the longest keyword's
// length; 16 bytes readable) is the keyword, compared eight bytes at a time.
inline bool SameKeyword(const char (&keyword)[kKeywordBytes], const char* word, std::size_t len) {
  uint64_t k0, k1, w0, w1;
  std::memcpy(&k0, keyword, 8);
  std::memcpy(&k1, keyword + 8, 8);
  std::memcpy(&w0, word, 8);
  std::memcpy(&w1, word + 8, 8);
  auto first = [](std::size_t n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1; };
  const uint64_t m0 = first(len);
  const uint64_t m1 = len > 8 ? first(len - 8) : 0;
  return ((k0 ^ w0) & m0) == 0 && ((k1 ^ w1) & m1) == 0;
}

inline bool IsBlank(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Error 7; a failed read gives its reason.
[[noreturn]] void ReportEndOfInput(Conversion& run) {
  const GroupReader& r = run.reader;
  const int error = r.State.ReadError;
  if (error != 0 && r.BlockDepth == 0)
    ReportFileError(run, Error::UnexpectedEnd, {}, WhichFile::Input, run.paths.InputPath.c_str(),
                    error);
  char reason[128] = "";
  if (error != 0)
    std::snprintf(reason, sizeof reason, "reading a block file: %s", std::strerror(error));
  ReportErrorBecause(run, Error::UnexpectedEnd, {}, WhichFile::Input, reason);
}

// Fetches the next piece of input into the slot's buffer; false at the end of
// the input or on a read error.
bool Refill(Conversion& run) {
  GroupReader& r = run.reader;
  ReaderState& s = r.State;
  if (s.InputEnded || r.InputHandle == kNoFile) return false;
  long n = run.files.Read(r.InputHandle, s.InputBuffer, kInputBufferSize);
  if (n <= 0) {
    if (n < 0) s.ReadError = run.files.LastError();
    s.InputEnded = true;
    s.InputPos = 0;
    s.InputFill = 0;
    return false;
  }
  s.InputPos = 0;
  s.InputFill = static_cast<int32_t>(n);
  // Ctrl-Z ends the input: nothing from it on is ever delivered.
  if (const void* z = std::memchr(s.InputBuffer, 0x1A, static_cast<std::size_t>(n))) {
    s.InputFill = static_cast<int32_t>(static_cast<const char*>(z) - s.InputBuffer);
    s.InputEnded = true;
  }
  return true;
}

// Reads one line into dst without its line break and returns its length.
// At most 255 characters fit; the 256 characters of a line plus its line feed
// are one byte too many (Error 8). The end of the input inside a line is
// Error 7. This is the general case; ReadLine takes the usual short line.
int ReadLineSlow(Conversion& run, char* dst) {
  ReaderState& s = run.reader.State;
  int stored = 0;          // characters stored, line feed not counted
  bool pendingCR = false;  // a CR ended the last piece; it may start a CR LF
  for (;;) {
    if (s.InputPos >= s.InputFill) {
      if (!Refill(run)) {
        // A CR just before the end is a character like any other.
        if (pendingCR && stored > kMaxLineLength)
          ReportError(run, Error::LineTooLong, NextLine(run));
        // A drawing whose final EOF has no line break fails only for that:
        // the modern reader takes the last line as a line.
        if (run.report.ReadingFinalEof && stored == 3 && std::memcmp(dst, "EOF", 3) == 0)
          run.report.Hint = ReadHint::LastLineWithoutBreak;
        ReportEndOfInput(run);
      }
      if (s.InputPos >= s.InputFill) continue;  // a piece that began with Ctrl-Z
    }
    const char* start = s.InputBuffer + s.InputPos;
    std::size_t avail = static_cast<std::size_t>(s.InputFill - s.InputPos);
    if (pendingCR) {
      pendingCR = false;
      if (*start != '\n') {
        if (stored > kMaxLineLength) ReportError(run, Error::LineTooLong, NextLine(run));
        dst[stored++] = '\r';
      }
    }
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    std::size_t n = nl ? static_cast<std::size_t>(nl - start) : avail;
    std::size_t take = n;
    if (n > 0 && start[n - 1] == '\r') {
      --take;  // CR LF, or a CR that may be followed by LF
      if (!nl) pendingCR = true;
    }
    if (static_cast<std::size_t>(stored) + take > static_cast<std::size_t>(kMaxLineLength) + 1)
      ReportError(run, Error::LineTooLong, NextLine(run));
    std::memcpy(dst + static_cast<std::size_t>(stored), start, take);
    stored += static_cast<int>(take);
    if (nl) {
      if (stored > kMaxLineLength)
        ReportError(run, Error::LineTooLong, NextLine(run));  // no room left for the line feed
      s.InputPos += static_cast<int32_t>(n + 1);
      dst[stored] = '\0';
      return stored;
    }
    s.InputPos = s.InputFill;
  }
}

// Reads one line for the modern reader: like ReadLineSlow, but the line may
// have up to limit characters; with truncate, the characters of a longer line
// beyond limit are dropped (ValueTruncated) instead of being Error 8. A last
// line that ends with the input, without a line break, is a line.
int ReadLineModern(Conversion& run, char* dst, int limit, bool truncate) {
  GroupReader& r = run.reader;
  ReaderState& s = r.State;
  const std::size_t max = static_cast<std::size_t>(limit);
  std::size_t stored = 0;
  bool pendingCR = false;
  bool cut = false;
  auto keep = [&](const char* from, std::size_t n) {
    if (stored + n > max) {
      if (!truncate) ReportError(run, Error::LineTooLong, NextLine(run));
      cut = true;
      n = max - stored;
    }
    std::memcpy(dst + stored, from, n);
    stored += n;
  };
  for (;;) {
    if (s.InputPos >= s.InputFill) {
      if (!Refill(run)) {
        // A read that failed is the end of the input, whatever was read.
        if (s.ReadError != 0 || (stored == 0 && !cut && !pendingCR)) ReportEndOfInput(run);
        if (pendingCR) keep("\r", 1);
        break;
      }
      if (s.InputPos >= s.InputFill) continue;
    }
    const char* start = s.InputBuffer + s.InputPos;
    const std::size_t avail = static_cast<std::size_t>(s.InputFill - s.InputPos);
    if (pendingCR) {
      pendingCR = false;
      if (*start != '\n') keep("\r", 1);
    }
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
    const std::size_t n = nl ? static_cast<std::size_t>(nl - start) : avail;
    std::size_t take = n;
    if (n > 0 && start[n - 1] == '\r') {
      --take;
      if (!nl) pendingCR = true;
    }
    keep(start, take);
    if (nl) {
      s.InputPos += static_cast<int32_t>(n + 1);
      break;
    }
    s.InputPos = s.InputFill;
  }
  if (cut) r.ValueTruncated = true;
  dst[stored] = '\0';
  return static_cast<int>(stored);
}

// Bytes of a line that the quick path of ReadLine looks at: DXF lines are
// nearly all shorter.
constexpr std::size_t kQuickLine = 32;
static_assert(kQuickLine <= static_cast<std::size_t>(kLineBufferSize));

// Reads one line like ReadLineSlow. A line of fewer than kQuickLine bytes that
// lies whole in the buffer, line feed included, is found eight bytes at a
// time and copied in one piece; the bytes copied after its end are
// overwritten by later lines and never read. The modern reader's value lines
// may be up to kMaxModernLine long (value).
inline int ReadLine(Conversion& run, char* dst, bool value) {
  ReaderState& s = run.reader.State;
  if (std::endian::native == std::endian::little &&
      s.InputFill - s.InputPos >= static_cast<int32_t>(kQuickLine)) {
    const char* start = s.InputBuffer + s.InputPos;
    for (std::size_t i = 0; i < kQuickLine; i += 8) {
      uint64_t word;
      std::memcpy(&word, start + i, 8);
      const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;  // line feeds become zero bytes
      const uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
      if (zero) {
        // The lowest marked byte is the first line feed (little-endian).
        const std::size_t n = i + static_cast<std::size_t>(std::countr_zero(zero) >> 3);
        const std::size_t take = n > 0 && start[n - 1] == '\r' ? n - 1 : n;
        std::memcpy(dst, start, kQuickLine);
        dst[take] = '\0';
        s.InputPos += static_cast<int32_t>(n + 1);
        return static_cast<int>(take);
      }
    }
  }
  if (run.reader.ModernLines)
    return value ? ReadLineModern(run, dst, kMaxModernLine, true)
                 : ReadLineModern(run, dst, kMaxLineLength, false);
  return ReadLineSlow(run, dst);
}

// The decimal integer at the start of text (blanks skipped, optional sign,
// digits, the rest ignored). False when there is none or it does not fit in
// 16 bits.
bool ScanInt16(const char* p, int16_t* value) {
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!IsDigit(static_cast<unsigned char>(*p))) return false;
  int32_t v = 0;
  while (IsDigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + (*p++ - '0');
    if (v > 32768) return false;
  }
  if (negative) v = -v;
  if (v > 32767) return false;
  *value = static_cast<int16_t>(v);
  return true;
}

// The group code of the usual code line: spaces, then one to four digits and
// no fifth; such a number always fits. False for every other line, which
// ScanInt16 reads.
inline bool QuickCode(const char* line, int16_t* code) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  while (*p == ' ') ++p;
  int v = 0;
  int k = 0;
  while (k < 4 && IsDigit(p[k])) v = v * 10 + (p[k++] - '0');
  if (k == 0 || IsDigit(p[k])) return false;
  *code = static_cast<int16_t>(v);
  return true;
}

// QuickCode of a code line of three characters, as codes are usually
// written: right-aligned digits after spaces.
inline bool ThreeColumnCode(const char* line, int16_t* code) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  const unsigned last = p[2] - 48u;
  if (last > 9) return false;
  if (p[1] == ' ') {
    if (p[0] != ' ') return false;
    *code = static_cast<int16_t>(last);
    return true;
  }
  const unsigned tens = p[1] - 48u;
  if (tens > 9) return false;
  if (p[0] == ' ') {
    *code = static_cast<int16_t>(10 * tens + last);
    return true;
  }
  const unsigned hundreds = p[0] - 48u;
  if (hundreds > 9) return false;
  *code = static_cast<int16_t>(100 * hundreds + 10 * tens + last);
  return true;
}

// GroupValue as the whole value line, which is shorter than kQuickLine and
// its own first word; copied in one piece, as the line buffers allow.
inline void KeepWholeValue(GroupReader& r) {
  const std::size_t len = static_cast<std::size_t>(r.ValueLineLength);
  std::memcpy(r.GroupValue, r.ValueLine, kQuickLine);
  r.GroupValue[len] = '\0';
  r.GroupValueLength = static_cast<int16_t>(len);
}

// GroupValue as the first word of any value line.
inline void KeepFirstWord(GroupReader& r) {
  const WordSpan word = FirstWord(r.ValueLine, static_cast<std::size_t>(r.ValueLineLength));
  std::memcpy(r.GroupValue, r.ValueLine + word.start, word.length);
  r.GroupValue[word.length] = '\0';
  r.GroupValueLength = static_cast<int16_t>(word.length);
}

// GroupValue of the usual value line: a short line without blanks or control
// characters (no byte below '!') is its own first word. False for every other
// line, which ReadGroup takes apart byte by byte.
inline bool QuickFirstWord(GroupReader& r) {
  const std::size_t len = static_cast<std::size_t>(r.ValueLineLength);
  if (std::endian::native != std::endian::little || len == 0 || len >= kQuickLine) return false;
  for (std::size_t i = 0; i < len; i += 8) {
    uint64_t word;
    std::memcpy(&word, r.ValueLine + i, 8);
    uint64_t low = (word - 0x2121212121212121ull) & ~word & 0x8080808080808080ull;
    if (len - i < 8) low &= (uint64_t{1} << (8 * (len - i))) - 1;  // bytes after the line
    if (low) return false;
  }
  KeepWholeValue(r);
  return true;
}

}  // namespace

At GroupLines(const Conversion& run) {
  return Lines(run.reader.LineCount - 1, run.reader.LineCount);
}

At NextLine(const Conversion& run) {
  return Line(run.reader.LineCount + 1);
}

At DefinitionLines(const Conversion& run, int32_t start) {
  return Lines(start, run.reader.LineCount - 2);
}

void InstallFreshReaderState(Conversion& run) {
  GroupReader& r = run.reader;
  int slot = r.BlockDepth;
  if (slot < 0) slot = 0;
  if (slot >= kInputSlots) slot = kInputSlots - 1;
  if (!r.Buffers[slot]) r.Buffers[slot] = std::make_unique<char[]>(kInputBufferSize);
  r.State.InputBuffer = r.Buffers[slot].get();
  r.State.InputPos = 0;
  r.State.InputFill = -1;
  r.State.InputEnded = false;
  r.State.Replay = nullptr;
  r.State.ReplayText = nullptr;
  r.State.ReplayNext = 0;
  r.State.ReplayCount = 0;
  r.State.ReplaySource = nullptr;
  r.ReplayedGroup = nullptr;
}

bool PeekMore(Conversion& run) {
  GroupReader& r = run.reader;
  ReaderState& s = r.State;
  if (s.InputFill < 0) {
    s.InputPos = 0;
    s.InputFill = 0;
  }
  if (s.InputEnded || r.InputHandle == kNoFile ||
      static_cast<std::size_t>(s.InputFill) >= kInputBufferSize)
    return false;
  // A piece as Refill would read it, after the ones already there.
  const long n = run.files.Read(r.InputHandle, s.InputBuffer + s.InputFill,
                                kInputBufferSize - static_cast<std::size_t>(s.InputFill));
  if (n <= 0) {
    if (n < 0) s.ReadError = run.files.LastError();
    s.InputEnded = true;
    return false;
  }
  char* piece = s.InputBuffer + s.InputFill;
  s.InputFill += static_cast<int32_t>(n);
  if (const void* z = std::memchr(piece, 0x1A, static_cast<std::size_t>(n))) {
    s.InputFill = static_cast<int32_t>(static_cast<const char*>(z) - s.InputBuffer);
    s.InputEnded = true;
  }
  return true;
}

std::string_view PeekInput(Conversion& run) {
  ReaderState& s = run.reader.State;
  if (s.InputFill < 0) PeekMore(run);
  if (s.InputFill < 0) s.InputFill = 0;
  return {s.InputBuffer + s.InputPos, static_cast<std::size_t>(s.InputFill - s.InputPos)};
}

void SkipPeekedBytes(Conversion& run, int n) {
  ReaderState& s = run.reader.State;
  if (n > 0 && s.InputFill - s.InputPos >= n) s.InputPos += n;
}

void InstallDecodedInput(Conversion& run, DecodedGroups& groups) {
  GroupReader& r = run.reader;
  r.InputHandle = kNoFile;
  r.State = ReaderState{};
  r.State.Replay = groups.Groups.data();
  r.State.ReplayText = groups.Text.data();
  r.State.ReplayCount = static_cast<uint32_t>(groups.Groups.size());
  r.State.ReplaySource = &groups;
  r.LineCount = 0;
  r.ReplayedGroup = nullptr;
}

WordSpan FirstWord(const char* line, std::size_t length) {
  std::size_t i = 0;
  while (i < length && IsBlank(static_cast<unsigned char>(line[i]))) ++i;
  std::size_t j = i;
  while (j < length && line[j] && !IsBlank(static_cast<unsigned char>(line[j]))) ++j;
  return {i, j - i};
}

namespace {

// What ReadGroup delivers of a decoded group besides its texts.
inline void DeliverDecoded(GroupReader& r, DecodedGroup& g) {
  r.ValueLineLength = static_cast<int16_t>(g.LineLength);
  r.GroupValueLength = static_cast<int16_t>(g.WordLength);
  r.CodeLine[0] = '\0';
  r.CodeLineLength = 0;
  r.GroupCode = g.Code;
  r.LineCount += 2;
  // The block file holds the line as it was kept: read back, it is whole.
  r.ValueTruncated = false;
  r.ReplayedGroup = &g;
}

// A decoded group with a value line of kQuickLine characters or more.
[[gnu::noinline]] void DeliverLongDecoded(GroupReader& r, DecodedGroup& g, const char* line) {
  std::memcpy(r.ValueLine, line, g.LineLength);
  r.ValueLine[g.LineLength] = '\0';
  std::memcpy(r.GroupValue, line + g.WordStart, g.WordLength);
  r.GroupValue[g.WordLength] = '\0';
  DeliverDecoded(r, g);
}

// ReadGroup of a decoded block: the next group as the block file would have
// delivered it, two lines further on. A short value line and its first word
// are copied as pieces of kQuickLine bytes, which the decoded texts have
// room for (kDecodedTextSlack), as the line buffers do.
[[gnu::noinline]] void ReplayGroup(Conversion& run) {
  static_assert(kDecodedTextSlack >= kQuickLine);
  GroupReader& r = run.reader;
  ReaderState& s = r.State;
  // Asked at the same lines as reading the block file asks.
  if (r.LineCount % 32 == 0 && run.hooks.StopRequested()) ReportStop(run, "Conversion stopped");
  if (s.ReplayNext >= s.ReplayCount) ReportError(run, Error::UnexpectedEnd);
  DecodedGroup& g = s.Replay[s.ReplayNext++];
  const char* line = s.ReplayText + g.Text;
  if (g.LineLength >= kQuickLine) return DeliverLongDecoded(r, g, line);
  std::memcpy(r.ValueLine, line, kQuickLine);
  r.ValueLine[g.LineLength] = '\0';
  std::memcpy(r.GroupValue, line + g.WordStart, kQuickLine);
  r.GroupValue[g.WordLength] = '\0';
  DeliverDecoded(r, g);
}

// ReadGroup of a file.
[[gnu::noinline]] void ReadFileGroup(Conversion& run) {
  GroupReader& r = run.reader;
  r.ReplayedGroup = nullptr;
  for (;;) {
    // LineCount, and the line numbers computed from it, stay within 32 bits.
    if (r.LineCount >= kMaxInputLines) {
      char message[96];
      std::snprintf(message, sizeof message, "Conversion stopped:\nmore than %ld input lines",
                    static_cast<long>(kMaxInputLines));
      ReportStop(run, message);
    }
    r.CodeLineLength = static_cast<int16_t>(ReadLine(run, r.CodeLine, false));
    ++r.LineCount;
    r.ValueTruncated = false;
    r.ValueLineLength = static_cast<int16_t>(ReadLine(run, r.ValueLine, true));
    ++r.LineCount;

    if (!QuickCode(r.CodeLine, &r.GroupCode) && !ScanInt16(r.CodeLine, &r.GroupCode)) {
      r.GroupCode = 0;
      ReportError(run, Error::SyntaxError, GroupLines(run));
    }

    if (!QuickFirstWord(r)) KeepFirstWord(r);

    if (r.GroupCode != 999) return;
  }
}

// The two lines of the usual group: where the code line's line feed is, and
// from the value line's first byte, where its line feed is and its first
// byte below '!' (a blank, a control character, or the CR or LF that ends it).
struct QuickLines {
  std::size_t codeEnd;
  std::size_t valueEnd;
  std::size_t valueLow;
};

#if defined(__SSE2__)
// Line feeds and bytes below '!' of 16 bytes as bit masks, first byte lowest.
inline void MaskLineBytes(const char* p, uint32_t* feeds, uint32_t* lows) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  *feeds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
  // A byte is at least '!' when it is its own maximum with '!' (unsigned).
  const __m128i atLeast = _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8('!')), bytes);
  *lows = ~static_cast<uint32_t>(_mm_movemask_epi8(atLeast)) & 0xFFFFu;
}
#endif

// Where the line feed of the line at p lies, when within its first
// kQuickLine bytes (all in the buffer), and where its first byte below '!'
// is (the line feed is one, so there always is one up to it). A byte flagged
// below '!' by the word-wise test can only be wrong above a true one, so the
// lowest flag is exact.
inline bool ScanQuickLine(const char* p, std::size_t* lineFeed, std::size_t* firstLow) {
  std::size_t low = kQuickLine;
  for (std::size_t i = 0; i < kQuickLine; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t x = word ^ 0x0A0A0A0A0A0A0A0Aull;
    const uint64_t feed = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
    const uint64_t below = (word - 0x2121212121212121ull) & ~word & 0x8080808080808080ull;
    if (low == kQuickLine && below)
      low = i + static_cast<std::size_t>(std::countr_zero(below) >> 3);
    if (feed) {
      *lineFeed = i + static_cast<std::size_t>(std::countr_zero(feed) >> 3);
      *firstLow = low;
      return true;
    }
  }
  return false;
}

// The lines of the group at p, both shorter than kQuickLine and within the
// first 2 * kQuickLine bytes (all in the buffer); false for other groups.
inline bool FindQuickLines(const char* p, QuickLines* lines) {
  static_assert(kQuickLine == 32, "the masks hold the bytes of 32");
#if defined(__SSE2__)
  uint32_t feeds0, lows0, feeds1, lows1;
  MaskLineBytes(p, &feeds0, &lows0);
  MaskLineBytes(p + 16, &feeds1, &lows1);
  uint32_t feeds = feeds0 | feeds1 << 16;
  if (feeds == 0) return false;
  const uint32_t code = static_cast<uint32_t>(std::countr_zero(feeds));
  lines->codeEnd = code;
  const uint32_t rest = feeds & (feeds - 1);
  if (rest != 0) {
    // The usual case: both line feeds within the first 32 bytes.
    // The value line's line feed is one of its lows: there is a lowest.
    const uint32_t lows = (lows0 | lows1 << 16) >> (code + 1);
    lines->valueEnd = static_cast<std::size_t>(std::countr_zero(rest)) - code - 1;
    lines->valueLow = static_cast<std::size_t>(std::countr_zero(lows));
    return true;
  }
  const char* value = p + code + 1;
  MaskLineBytes(value, &feeds0, &lows0);
  MaskLineBytes(value + 16, &feeds1, &lows1);
  feeds = feeds0 | feeds1 << 16;
  if (feeds == 0) return false;
  lines->valueEnd = static_cast<std::size_t>(std::countr_zero(feeds));
  lines->valueLow = static_cast<std::size_t>(std::countr_zero(lows0 | lows1 << 16));
  return true;
#else
  std::size_t codeLow;
  return ScanQuickLine(p, &lines->codeEnd, &codeLow) &&
         ScanQuickLine(p + lines->codeEnd + 1, &lines->valueEnd, &lines->valueLow);
#endif
}

}  // namespace

bool PeekQuickGroup(const GroupReader& r, QuickGroup* g) {
  const ReaderState& s = r.State;
  if (std::endian::native != std::endian::little || s.Replay || r.LineCount >= kMaxInputLines ||
      s.InputFill - s.InputPos < static_cast<int32_t>(2 * kQuickLine))
    return false;
  const char* start = s.InputBuffer + s.InputPos;
  QuickLines lines;
  if (!FindQuickLines(start, &lines)) return false;
  const std::size_t codeEnd = lines.codeEnd;
  const std::size_t codeLength = codeEnd > 0 && start[codeEnd - 1] == '\r' ? codeEnd - 1 : codeEnd;
  // The line ends with a CR or LF, neither of them a digit nor a space, where
  // the line buffer's copy ends with a zero byte: QuickCode reads the same.
  int16_t code;
  if (!(codeLength == 3 ? ThreeColumnCode(start, &code) : QuickCode(start, &code)) || code == 999)
    return false;
  const char* value = start + codeEnd + 1;
  const std::size_t valueEnd = lines.valueEnd;
  const std::size_t valueLength =
      valueEnd > 0 && value[valueEnd - 1] == '\r' ? valueEnd - 1 : valueEnd;
  g->Start = start;
  g->Value = value;
  g->CodeLength = static_cast<uint16_t>(codeLength);
  g->ValueLength = static_cast<uint16_t>(valueLength);
  g->Size = static_cast<uint16_t>(codeEnd + valueEnd + 2);
  g->Code = code;
  // No blank or control character before the line's end: the value is its
  // own first word (as QuickFirstWord finds).
  g->WholeWord = valueLength > 0 && lines.valueLow == valueLength;
  return true;
}

void PassQuickGroup(GroupReader& r, const QuickGroup& g) {
  r.LineCount += 2;
  r.ValueTruncated = false;
  r.ReplayedGroup = nullptr;
  r.State.InputPos += g.Size;
}

void CompleteQuickGroup(GroupReader& r, const QuickGroup& g) {
  std::memcpy(r.CodeLine, g.Start, kQuickLine);
  r.CodeLine[g.CodeLength] = '\0';
  std::memcpy(r.ValueLine, g.Value, kQuickLine);
  r.ValueLine[g.ValueLength] = '\0';
  r.CodeLineLength = static_cast<int16_t>(g.CodeLength);
  r.ValueLineLength = static_cast<int16_t>(g.ValueLength);
  r.GroupCode = g.Code;
  PassQuickGroup(r, g);
  if (g.WholeWord)
    KeepWholeValue(r);
  else
    KeepFirstWord(r);
}

namespace {

// ReadFileGroup of the usual group, without its frame: both lines short and
// whole in the buffer, a plain code that is no comment. False, with nothing
// consumed, for every other group.
inline bool ReadQuickFileGroup(GroupReader& r) {
  QuickGroup g;
  if (!PeekQuickGroup(r, &g)) return false;
  CompleteQuickGroup(r, g);
  return true;
}

}  // namespace

void CheckAtLine(Conversion& run) {
  GroupReader& r = run.reader;
  if (r.BlockDepth == 0) run.hooks.KeepCounterAlive(r.LineCount);
  if (run.hooks.StopRequested()) ReportStop(run, "Conversion stopped");
}

void ReadCheckedFileGroup(Conversion& run) {
  if (ReadQuickFileGroup(run.reader)) return;
  ReadFileGroup(run);
}

void ReadGroup(Conversion& run) {
  // A decoded block is read without the frame that reading a file needs.
  if (run.reader.State.Replay) return ReplayGroup(run);
  // The counter is kept alive only for the drawing's own lines, once per
  // call, before any comment group is skipped.
  if (run.reader.LineCount % 32 == 0) CheckAtLine(run);
  ReadCheckedFileGroup(run);
}

void LookupKeyword(Conversion& run) {
  GroupReader& r = run.reader;
  if (r.ReplayedGroup) {
    r.KeywordIndex = r.ReplayedGroup->Keyword;
    return;
  }
  const std::size_t len = static_cast<std::size_t>(r.GroupValueLength);
  r.KeywordIndex = -1;
  if (len < kKeywordIndex.MinLength || len > kKeywordIndex.MaxLength) return;
  const int i = kKeywordIndex.Slot[KeywordSlot(KeywordKey(r.GroupValue, len))];
  if (i >= 0 && kKeywordIndex.Length[i] == len &&
      SameKeyword(kKeywordIndex.Bytes[i], r.GroupValue, len))
    r.KeywordIndex = static_cast<int16_t>(i);
}

bool ParseIntText(const char* text, int16_t* value) {
  return ScanInt16(text, value);
}

bool ParseInt32Text(const char* p, int32_t* value) {
  while (IsBlank(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!IsDigit(static_cast<unsigned char>(*p))) return false;
  int64_t v = 0;
  while (IsDigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + (*p++ - '0');
    if (v > int64_t{1} << 31) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

int32_t ParseInt32(Conversion& run) {
  int32_t v = 0;
  if (!ParseInt32Text(run.reader.GroupValue, &v))
    ReportError(run, Error::NotAnInteger, GroupLines(run));
  return v;
}

bool ParseDoubleText(const char* s, int len, double* value) {
  int i = 0;
  while (i < len && IsBlank(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < len && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const int mantissa = i;
  uint64_t m = 0;  // the digits as an integer; wraps beyond 19 digits
  for (unsigned d; i < len && (d = static_cast<unsigned char>(s[i]) - 48u) < 10; ++i)
    m = m * 10 + d;
  int digits = i - mantissa;
  int fractionDigits = 0;
  if (i < len && s[i] == '.') {
    const int fraction = ++i;
    for (unsigned d; i < len && (d = static_cast<unsigned char>(s[i]) - 48u) < 10; ++i)
      m = m * 10 + d;
    fractionDigits = i - fraction;
    digits += fractionDigits;
  }
  if (digits == 0) return false;  // inf, nan and words are no numbers
  // The usual value, such as 12.500000: when the digits and the power of ten
  // are both exact doubles, one division rounds correctly, to the same double
  // that the full conversion gives.
  if (i == len && digits <= 19 && m <= (uint64_t{1} << 53) && fractionDigits <= 22) {
    const double v = static_cast<double>(m) / quick_number::kPowersOfTen[fractionDigits];
    *value = negative ? -v : v;
    return true;
  }
  // Hexadecimal notation is no decimal number either; read as "0" it would
  // silently give a wrong value.
  if (i < len && (s[i] == 'x' || s[i] == 'X') && i == mantissa + 1 && s[mantissa] == '0')
    return false;
  if (i < len && (s[i] == 'e' || s[i] == 'E')) {
    int j = i + 1;
    if (j < len && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < len && IsDigit(static_cast<unsigned char>(s[j]))) {
      while (j < len && IsDigit(static_cast<unsigned char>(s[j]))) ++j;
      i = j;
    }
  }
  double v = 0.0;
  auto [end, ec] = std::from_chars(s + mantissa, s + i, v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large is no number; too small rounds to zero or a subnormal.
    char copy[kLineBufferSize];
    const int n = i - mantissa;
    if (n >= static_cast<int>(sizeof copy)) return false;
    std::memcpy(copy, s + mantissa, static_cast<std::size_t>(n));
    copy[n] = '\0';
    v = std::strtod(copy, nullptr);
  } else if (ec != std::errc() || end != s + i) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  *value = negative ? -v : v;
  return true;
}

bool ParseDoubleValue(const char* text, std::size_t length, double* value) {
  return QuickDouble(text, length, value) || ParseDoubleText(text, static_cast<int>(length), value);
}

// A decoded group's value is parsed the first time it is asked for; every
// later reading takes the number, or the fault, that was found then.
void ParseInt(Conversion& run) {
  GroupReader& r = run.reader;
  if (DecodedGroup* g = r.ReplayedGroup) {
    if (!(g->Parsed & kParsedIntegerKnown)) {
      const bool valid = ScanInt16(r.GroupValue, &g->Integer);
      g->Parsed |= valid ? kParsedIntegerKnown | kParsedIntegerValid : kParsedIntegerKnown;
    }
    if (!(g->Parsed & kParsedIntegerValid)) ReportError(run, Error::NotAnInteger, GroupLines(run));
    r.IntValue = g->Integer;
    return;
  }
  if (!ScanInt16(r.GroupValue, &r.IntValue)) ReportError(run, Error::NotAnInteger, GroupLines(run));
}

void ParseDouble(Conversion& run) {
  GroupReader& r = run.reader;
  const std::size_t len = static_cast<std::size_t>(r.GroupValueLength);
  if (DecodedGroup* g = r.ReplayedGroup) {
    if (!(g->Parsed & kParsedNumberKnown)) {
      const bool valid = ParseDoubleValue(r.GroupValue, len, &g->Number);
      g->Parsed |= valid ? kParsedNumberKnown | kParsedNumberValid : kParsedNumberKnown;
    }
    if (!(g->Parsed & kParsedNumberValid)) ReportError(run, Error::NotADouble, GroupLines(run));
    r.DoubleValue = g->Number;
    return;
  }
  if (!ParseDoubleValue(r.GroupValue, len, &r.DoubleValue))
    ReportError(run, Error::NotADouble, GroupLines(run));
}

void MarkSeen(Conversion& run, int32_t& entry) {
  if (entry != 0) {
    // Both code lines: the first occurrence's and this one's.
    ReportError(run, Error::GroupTwice, Lines(entry - 1, run.reader.LineCount - 1));
  }
  entry = run.reader.LineCount;
}

}  // namespace dz
