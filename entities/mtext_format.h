// MTEXT: the text of an MTEXT entity, given chunk by chunk (every group 3,
// then the final group 1), with its inline codes resolved into lines of plain
// characters. A code may straddle two chunks; the text is never read past
// its end.
//
//   \P  \N  \X  ^J          a new line (\N starts a column and \X the text below
//                           a dimension line: both become a new line, so that the
//                           words on either side stay apart)
//   \~                      a blank (the no-break blank)
//   \S a^b;  \S a/b;  \S a#b;   "a/b": the stacked text runs to the first ';' that
//                           no backslash escapes; a backslash takes the next
//                           character as it is; "^ " is a caret too; the first
//                           caret, '/' or '#' divides; without one, just "a"
//   \\  \{  \}              a backslash, a brace
//   {  }                    grouping: nothing
//   \U+XXXX  \M+NXXXX       as DecodeValue decodes them (core/text_codec.h)
//   \A                      with its one-character value
//   \C  \c                  with their digits
//   \H  \W  \T  \Q          with their number ([+-] digits [. digits] [e [+-] digits],
//                           or starting with '.'), and for all but \Q an 'x' after it
//                           (these seven codes also take the ';' after their value)
//   \f  \F  \p              up to and including the next ';'
//   \L \l \O \o \K \k       nothing
//   \ and anything else     kept as it stands, as is a lone backslash at the end
//   ^c                      caret notation as DecodeTextString reads it; control
//                           characters other than the line feed become a blank
//   %%c %%d %%p             Ø ° ± (either case); every other %% is kept as it is
//
// The lines go into a span that the caller owns, one after the other with
// kMtextLineBreak between them. An empty last line does not count: "a\P" is
// one line, "\P" one empty line, "" no line. When the span is full the rest
// is dropped and Truncated() says so. Nothing is allocated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/text_codec.h"

namespace dz {

inline constexpr char32_t kMtextLineBreak = U'\n';
// A size for the caller's span: the plain text of one MTEXT, in code points
// (the longest MTEXT of the test drawings has 1 775 characters).
inline constexpr std::size_t kMaxMtextLength = 16384;

class MtextFormat {
 public:
  explicit MtextFormat(std::span<char32_t> out) : out_(out) {}

  // One chunk of the text as it stands in the drawing (bytes in the drawing's
  // encoding); a character split between two chunks is joined again.
  void Feed(const TextCodec& codec, std::string_view chunk);
  // Text already decoded to code points, escapes not yet resolved (instead of Feed).
  void FeedDecoded(std::span<const char32_t> text);
  // After the last chunk: ends what is still open.
  void Finish();

  std::span<const char32_t> Text() const;  // the lines, kMtextLineBreak between them
  std::size_t LineCount() const { return breaks_ + (lineHasText_ ? 1 : 0); }
  bool Truncated() const { return truncated_; }
  std::uint32_t Invalid() const { return invalid_ + escapes_.Invalid(); }  // became U+FFFD

 private:
  enum class State : std::uint8_t {
    Text,
    Caret,
    Backslash,
    ValueChar,
    Digits,
    OptionalSemicolon,
    SkipToSemicolon,
    NumberStart,
    NumberSign,
    NumberDot,
    NumberInteger,
    NumberFraction,
    NumberExponentMark,
    NumberExponentSign,
    NumberExponent,
    StackNumerator,
    StackNumeratorEscape,
    StackAfterCaret,
    StackDenominator,
    StackDenominatorEscape,
    StackDenominatorCaret,
  };

  void Push(char32_t c);        // one decoded code point: escapes, then Step
  void Step(char32_t c);        // the inline codes
  void TextChar(char32_t c);    // a character in running text
  void AfterValue(char32_t c);  // the optional ';' after a value
  void ReleaseHeld();
  void Emit(char32_t c);  // the %% codes, then Put
  void FlushPercent();
  void Break();
  void Put(char32_t c);

  std::span<char32_t> out_;
  std::size_t length_ = 0;
  std::size_t breaks_ = 0;
  bool lineHasText_ = false;
  bool truncated_ = false;
  std::uint32_t invalid_ = 0;

  EscapeDecoder escapes_;
  State state_ = State::Text;
  bool relative_ = false;           // the number may end in 'x'
  std::array<char32_t, 2> held_{};  // a sign, '.' or 'e' not yet known to be part of a number
  std::size_t heldCount_ = 0;
  int percent_ = 0;              // '%' signs waiting for the code letter
  std::array<char, 4> carry_{};  // the start of a character that the next chunk ends
  std::size_t carryLength_ = 0;
};

}  // namespace dz
