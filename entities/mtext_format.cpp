// MTEXT inline codes: a state machine fed one code point at a time (see
// mtext_format.h for what each code gives).
#include "entities/mtext_format.h"

namespace dz {

namespace {

bool IsDigit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool IsSign(char32_t c) {
  return c == '+' || c == '-';
}

}  // namespace

void MtextFormat::Feed(const TextCodec& codec, std::string_view chunk) {
  std::array<char32_t, 256> piece;
  std::string_view rest = chunk;
  if (carryLength_ > 0) {
    // The carried start of a character, joined with enough of this chunk to end it.
    std::array<char, 8> joined{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < carryLength_; ++i) joined[n++] = carry_[i];
    for (std::size_t i = 0; i < chunk.size() && i < 4; ++i) joined[n++] = chunk[i];
    const DecodeResult r = DecodeBytes(codec, {joined.data(), n}, piece, false);
    invalid_ += r.Invalid;
    if (r.Consumed < carryLength_) {  // the chunk was too short to end it: carry it all on
      for (std::size_t i = 0; i < n && i < carry_.size(); ++i) carry_[i] = joined[i];
      carryLength_ = n < carry_.size() ? n : carry_.size();
      return;
    }
    for (std::size_t i = 0; i < r.Length; ++i) Push(piece[i]);
    rest.remove_prefix(r.Consumed - carryLength_);
    carryLength_ = 0;
  }
  for (;;) {
    const DecodeResult r = DecodeBytes(codec, rest, piece, false);
    invalid_ += r.Invalid;
    for (std::size_t i = 0; i < r.Length; ++i) Push(piece[i]);
    rest.remove_prefix(r.Consumed);
    if (!r.Truncated) break;
  }
  // What is left is the start of a character that the next chunk ends.
  for (std::size_t i = 0; i < rest.size() && i < carry_.size(); ++i) carry_[i] = rest[i];
  carryLength_ = rest.size() < carry_.size() ? rest.size() : carry_.size();
}

void MtextFormat::FeedDecoded(std::span<const char32_t> text) {
  for (const char32_t c : text) Push(c);
}

void MtextFormat::Finish() {
  if (carryLength_ > 0) {  // a character cut off by the end of the text
    ++invalid_;
    carryLength_ = 0;
    Push(kReplacementChar);
  }
  EscapeDecoder::Release released;
  const std::size_t n = escapes_.Finish(released);
  for (std::size_t i = 0; i < n; ++i) Step(released[i]);
  switch (state_) {
    case State::Caret:
    case State::StackDenominatorCaret:
      Emit('^');
      break;
    case State::Backslash:
    case State::StackNumeratorEscape:
    case State::StackDenominatorEscape:
      Emit('\\');
      break;
    default:
      ReleaseHeld();
      break;
  }
  state_ = State::Text;
  FlushPercent();
}

std::span<const char32_t> MtextFormat::Text() const {
  // The break that ends an empty last line is not part of the text.
  const std::size_t n = breaks_ > 0 && !lineHasText_ && length_ > 0 ? length_ - 1 : length_;
  return {out_.data(), n};
}

void MtextFormat::Push(char32_t c) {
  EscapeDecoder::Release released;
  const std::size_t n = escapes_.Push(c, released);
  for (std::size_t i = 0; i < n; ++i) Step(released[i]);
}

void MtextFormat::TextChar(char32_t c) {
  state_ = State::Text;
  if (c == '\\') {
    state_ = State::Backslash;
  } else if (c == '^') {
    state_ = State::Caret;
  } else if (c == '{' || c == '}') {
    // grouping only
  } else if (c == '\n') {
    Break();
  } else {
    Emit(c < 0x20 ? U' ' : c);
  }
}

void MtextFormat::AfterValue(char32_t c) {
  state_ = State::Text;
  if (c != ';') TextChar(c);
}

void MtextFormat::ReleaseHeld() {
  for (std::size_t i = 0; i < heldCount_; ++i) Emit(held_[i]);
  heldCount_ = 0;
}

void MtextFormat::Step(char32_t c) {
  switch (state_) {
    case State::Text:
      TextChar(c);
      return;

    case State::Caret:
      state_ = State::Text;
      if (const auto m = CaretCharacter(c)) {
        if (*m == '\n')
          Break();
        else if (*m < 0x20)
          Emit(' ');
        else if (*m != '{' && *m != '}')
          Emit(*m);
      } else {
        Emit('^');
        TextChar(c);
      }
      return;

    case State::Backslash:
      state_ = State::Text;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          Emit(c);
          return;
        case 'P':
        case 'N':
        case 'X':
          Break();
          return;
        case '~':
          Emit(' ');
          return;
        case 'S':
          state_ = State::StackNumerator;
          return;
        case 'A':
          state_ = State::ValueChar;
          return;
        case 'C':
        case 'c':
          state_ = State::Digits;
          return;
        case 'H':
        case 'W':
        case 'T':
        case 'Q':
          relative_ = c != 'Q';
          state_ = State::NumberStart;
          return;
        case 'f':
        case 'F':
        case 'p':
          state_ = State::SkipToSemicolon;
          return;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
          return;
        default:
          Emit('\\');
          TextChar(c);
          return;
      }

    case State::ValueChar:
      state_ = State::OptionalSemicolon;
      return;
    case State::Digits:
      if (!IsDigit(c)) AfterValue(c);
      return;
    case State::OptionalSemicolon:
      AfterValue(c);
      return;
    case State::SkipToSemicolon:
      if (c == ';') state_ = State::Text;
      return;

    case State::NumberStart:
      if (IsDigit(c)) {
        state_ = State::NumberInteger;
      } else if (IsSign(c) || c == '.') {
        held_[heldCount_++] = c;
        state_ = IsSign(c) ? State::NumberSign : State::NumberDot;
      } else {
        AfterValue(c);
      }
      return;
    case State::NumberSign:
      if (IsDigit(c)) {
        heldCount_ = 0;
        state_ = State::NumberInteger;
      } else if (c == '.') {
        held_[heldCount_++] = c;
        state_ = State::NumberDot;
      } else {  // no number: the sign is text
        ReleaseHeld();
        TextChar(c);
      }
      return;
    case State::NumberDot:
      if (IsDigit(c)) {
        heldCount_ = 0;
        state_ = State::NumberFraction;
      } else {
        ReleaseHeld();
        TextChar(c);
      }
      return;
    case State::NumberInteger:
    case State::NumberFraction:
    case State::NumberExponent:
      if (IsDigit(c)) return;
      if (c == '.' && state_ == State::NumberInteger) {
        state_ = State::NumberFraction;
      } else if ((c == 'e' || c == 'E') && state_ != State::NumberExponent) {
        held_[heldCount_++] = c;
        state_ = State::NumberExponentMark;
      } else if (c == 'x' && relative_) {
        state_ = State::OptionalSemicolon;
      } else {
        AfterValue(c);
      }
      return;
    case State::NumberExponentMark:
      if (IsDigit(c)) {
        heldCount_ = 0;
        state_ = State::NumberExponent;
      } else if (IsSign(c)) {
        held_[heldCount_++] = c;
        state_ = State::NumberExponentSign;
      } else {  // the number ended before the 'e'
        ReleaseHeld();
        TextChar(c);
      }
      return;
    case State::NumberExponentSign:
      if (IsDigit(c)) {
        heldCount_ = 0;
        state_ = State::NumberExponent;
      } else {
        ReleaseHeld();
        TextChar(c);
      }
      return;

    case State::StackNumerator:
      if (c == ';')
        state_ = State::Text;
      else if (c == '\\')
        state_ = State::StackNumeratorEscape;
      else if (c == '^')
        Emit('/'), state_ = State::StackAfterCaret;
      else if (c == '/' || c == '#')
        Emit('/'), state_ = State::StackDenominator;
      else
        Emit(c < 0x20 ? U' ' : c);
      return;
    case State::StackNumeratorEscape:
    case State::StackDenominatorEscape:
      Emit(c < 0x20 ? U' ' : c);
      state_ =
          state_ == State::StackNumeratorEscape ? State::StackNumerator : State::StackDenominator;
      return;
    case State::StackAfterCaret:
      state_ = State::StackDenominator;
      if (c != ' ') Step(c);
      return;
    case State::StackDenominator:
      if (c == ';')
        state_ = State::Text;
      else if (c == '\\')
        state_ = State::StackDenominatorEscape;
      else if (c == '^')
        state_ = State::StackDenominatorCaret;
      else
        Emit(c < 0x20 ? U' ' : c);
      return;
    case State::StackDenominatorCaret:
      Emit('^');
      state_ = State::StackDenominator;
      if (c != ' ') Step(c);
      return;
  }
}

void MtextFormat::Emit(char32_t c) {
  if (percent_ == 2) {
    if (const char32_t special = SpecialCharacter(c); special != 0) {
      percent_ = 0;
      Put(special);
      return;
    }
    Put('%');  // the first of three or more: the last two may still start a code
    percent_ = 1;
  }
  if (c == '%') {
    ++percent_;
    return;
  }
  FlushPercent();
  Put(c);
}

void MtextFormat::FlushPercent() {
  for (; percent_ > 0; --percent_) Put('%');
}

void MtextFormat::Break() {
  FlushPercent();
  if (length_ == out_.size()) {
    truncated_ = true;
    return;
  }
  out_[length_++] = kMtextLineBreak;
  ++breaks_;
  lineHasText_ = false;
}

void MtextFormat::Put(char32_t c) {
  if (length_ == out_.size()) {
    truncated_ = true;
    return;
  }
  out_[length_++] = c;
  lineHasText_ = true;
}

}  // namespace dz
