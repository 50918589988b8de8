// Text of modern drawings: DXF value lines decoded to Unicode code points, and
// code points encoded into Windows-1252, the character set of ZRG text.
//
//   Which encoding a drawing uses    MakeTextCodec($ACADVER, $DWGCODEPAGE)
//     AC1021 and later               UTF-8 (invalid sequences become U+FFFD)
//     older, or no $ACADVER          $DWGCODEPAGE: ANSI_874, ANSI_1250 to ANSI_1258
//                                    decoded by table; ANSI_932, 936, 949, 950 and
//                                    1361 (also DOS932, GB2312, BIG5, KSC5601, JOHAB)
//                                    with each lead and trail byte pair as one U+FFFD;
//                                    ASCII, ISO8859-1, absent or unknown: ANSI_1252
//   One value line                   DecodeValue: bytes, then the escapes
//                                    \U+XXXX (4 hex digits, either case; a surrogate
//                                    pair of two escapes is one character) and
//                                    \M+NXXXX (a double-byte character of page N,
//                                    kept as one U+FFFD)
//   TEXT and ATTRIB strings          DecodeTextString, in place, after DecodeValue:
//                                    caret notation and the %% codes (table below)
//   MTEXT                            entities/mtext_format.h, which uses the pieces here
//   Into a ZRG text                  EncodeWindows1252 with an Unmappable policy
//
// Nothing here allocates: every output goes into a span the caller owns, and a
// result says how much was written and whether the span was too small. Bytes
// below 0x80 other than the backslash take a fast path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dz {

inline constexpr char32_t kReplacementChar = U'\uFFFD';  // what cannot be decoded

// The encodings of DXF text. The order matches the tables of core/code_pages.cpp.
enum class CodePage : std::uint8_t {
  // Single-byte pages.
  Ansi874,
  Ansi1250,
  Ansi1251,
  Ansi1252,
  Ansi1253,
  Ansi1254,
  Ansi1255,
  Ansi1256,
  Ansi1257,
  Ansi1258,
  // Double-byte pages.
  Ansi932,
  Ansi936,
  Ansi949,
  Ansi950,
  Ansi1361,
  Utf8,
};

// A $DWGCODEPAGE value ("ANSI_1251", any case, blanks around ignored) as a
// code page; nullopt for a name that has no table here.
std::optional<CodePage> ParseCodePage(std::string_view name);
// The name a report shows: "ANSI_1251", "UTF-8".
std::string_view CodePageName(CodePage page);

// The release number of a $ACADVER value: "AC1021" -> 1021; the releases
// before AC1001 ("AC2.10", "AC1.50") -> 0; anything else -> -1.
int ParseAcadVersion(std::string_view acadver);
// Whether acadver is minimum ("AC1021") or later. An unreadable acadver is
// older than every release.
bool AcadVersionAtLeast(std::string_view acadver, std::string_view minimum);

struct TextCodec {
  CodePage Page = CodePage::Ansi1252;
};

// The codec of a drawing from its $ACADVER and $DWGCODEPAGE values (empty
// when the header has none).
TextCodec MakeTextCodec(std::string_view acadver, std::string_view dwgCodePage);

struct DecodeResult {
  std::size_t Length = 0;     // code points written
  std::size_t Consumed = 0;   // input bytes used: all unless Truncated (or a chunk's tail is left)
  std::uint32_t Invalid = 0;  // characters that became U+FFFD
  bool Truncated = false;     // the output was full before the input ended
};

// Decodes bytes only (no escapes). With endOfValue false an incomplete
// multi-byte character at the end is left unconsumed, for the next chunk.
DecodeResult DecodeBytes(const TextCodec& codec, std::string_view bytes, std::span<char32_t> out,
                         bool endOfValue = true);

// Decodes one whole value line: bytes and escapes. On truncation, out holds
// the first out.size() characters.
DecodeResult DecodeValue(const TextCodec& codec, std::string_view line, std::span<char32_t> out);

// The \U+XXXX and \M+NXXXX escapes, one code point at a time, so that an
// escape can straddle two chunks of a value. Push returns the number of code
// points it released into out (at most kMaxRelease); Finish releases what is
// held at the end of the value.
class EscapeDecoder {
 public:
  static constexpr std::size_t kMaxRelease = 10;
  using Release = std::array<char32_t, kMaxRelease>;
  std::size_t Push(char32_t c, Release& out);
  std::size_t Finish(Release& out);
  std::uint32_t Invalid() const { return invalid_; }  // lone surrogates and \M+ characters

 private:
  std::size_t Flush(Release& out, std::size_t n);
  std::array<char32_t, 8> held_{};  // the escape read so far, "\M+NXXXX" at most
  std::size_t heldCount_ = 0;
  char32_t highSurrogate_ = 0;  // a \U+D800-\U+DBFF waiting for its pair
  std::uint32_t invalid_ = 0;
};

// The character of caret notation "^c" (see DecodeTextString); nullopt when a
// caret before c stands for itself.
std::optional<char32_t> CaretCharacter(char32_t c);
// The character of the code "%%c" for c = c, d, p in either case (Ø ° ±), or 0.
char32_t SpecialCharacter(char32_t c);

// TEXT and ATTRIB strings (after DecodeValue), decoded in place; returns the
// new length, never more than the old one.
//   ^ followed by c        the character (c - 64) mod 126 for c from U+0021 to U+007E
//                          (so ^I is a tab, ^J a line feed), a caret for "^ ", and
//                          the caret itself before any other character or at the end;
//                          control characters that result become a blank
//   %%c %%d %%p            Ø ° ± (either case)
//   %%%                    %
//   %%u %%o %%k            nothing (underline, overline and strike-through toggles)
//   %%nnn                  1 to 3 decimal digits: byte nnn of the drawing's single-byte
//                          page (Windows-1252 for UTF-8 and double-byte drawings);
//                          nothing for control codes, U+FFFD above 255
//   %% and anything else   kept as it stands
std::size_t DecodeTextString(const TextCodec& codec, std::span<char32_t> text);

// What EncodeWindows1252 does with a character that Windows-1252 lacks.
enum class Unmappable : std::uint8_t {
  Question,  // "?"
  Escape,    // "\U+XXXX" (characters beyond U+FFFF as a surrogate pair of two)
  Drop,      // nothing
};
// "question", "escape" or "drop", as the --unmappable option spells them.
std::optional<Unmappable> ParseUnmappable(std::string_view name);

// The Windows-1252 byte of c; nullopt for U+0000, the C1 controls, the five
// unused bytes, U+FFFD and everything outside the page.
std::optional<std::uint8_t> Windows1252Byte(char32_t c);

struct EncodeResult {
  std::size_t Length = 0;      // bytes written
  std::size_t Consumed = 0;    // code points used
  std::uint32_t Replaced = 0;  // characters written as "?", an escape, or dropped
  bool Truncated = false;      // the output was full before the text ended
};

// Encodes text into out, stopping before a character that no longer fits
// whole (an escape is never split); call again with the rest to fill the next
// piece.
EncodeResult EncodeWindows1252(std::span<const char32_t> text, Unmappable policy,
                               std::span<char> out);

}  // namespace dz
