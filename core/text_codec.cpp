// Decoding DXF value lines into code points and encoding code points into
// Windows-1252 (see text_codec.h for the rules).
#include "core/text_codec.h"

#include <algorithm>
#include <cstring>

#include "core/code_pages.h"

namespace dz {

namespace {

static_assert(static_cast<std::size_t>(CodePage::Ansi932) == kSingleBytePageCount);
static_assert(static_cast<std::size_t>(CodePage::Utf8) ==
              kSingleBytePageCount + kDoubleBytePageCount);

constexpr char32_t kHighFirst = 0xD800, kLowFirst = 0xDC00, kLowLast = 0xDFFF;

struct PageName {
  std::string_view Name;  // upper case
  CodePage Page;
};

constexpr PageName kPageNames[] = {
    {"ANSI_874", CodePage::Ansi874},
    {"ANSI_1250", CodePage::Ansi1250},
    {"ANSI_1251", CodePage::Ansi1251},
    {"ANSI_1252", CodePage::Ansi1252},
    {"ANSI_1253", CodePage::Ansi1253},
    {"ANSI_1254", CodePage::Ansi1254},
    {"ANSI_1255", CodePage::Ansi1255},
    {"ANSI_1256", CodePage::Ansi1256},
    {"ANSI_1257", CodePage::Ansi1257},
    {"ANSI_1258", CodePage::Ansi1258},
    {"ANSI_932", CodePage::Ansi932},
    {"ANSI_936", CodePage::Ansi936},
    {"ANSI_949", CodePage::Ansi949},
    {"ANSI_950", CodePage::Ansi950},
    {"ANSI_1361", CodePage::Ansi1361},
    {"UTF-8", CodePage::Utf8},
    // Other names that writers give the same pages.
    {"DOS932", CodePage::Ansi932},
    {"GB2312", CodePage::Ansi936},
    {"KSC5601", CodePage::Ansi949},
    {"BIG5", CodePage::Ansi950},
    {"JOHAB", CodePage::Ansi1361},
    {"ASCII", CodePage::Ansi1252},
    {"ISO8859-1", CodePage::Ansi1252},
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (UpperAscii(text[i]) != upper[i]) return false;
  return true;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

bool IsSingleBytePage(CodePage p) {
  return p <= CodePage::Ansi1258;
}

// The table of %%nnn codes from 128 on: the drawing's single-byte page, else
// Windows-1252.
const std::array<char16_t, 128>& NumberedTable(CodePage p) {
  return kSingleBytePages[static_cast<std::size_t>(IsSingleBytePage(p) ? p : CodePage::Ansi1252)];
}

// One character that starts with a byte of 0x80 or above: its code point,
// the bytes it takes (0: cut off by the end of a chunk, for the next one) and
// whether it is U+FFFD for bytes that are no character.
struct CharStep {
  std::size_t Bytes;
  char32_t C;
  bool Invalid;
};

// The loop every encoding shares: runs of bytes below 0x80 are copied as
// they are; decodeOne takes each other character.
template <class DecodeOne>
DecodeResult DecodeLoop(std::string_view bytes, std::span<char32_t> out, DecodeOne decodeOne) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size(), room = out.size();
  DecodeResult r;
  std::size_t i = 0, k = 0;
  while (i < n) {
    while (i < n && k < room && in[i] < 0x80) out[k++] = in[i++];
    if (i == n) break;
    if (k == room) {
      r.Truncated = true;
      break;
    }
    const CharStep step = decodeOne(in, i, n);
    if (step.Bytes == 0) break;
    out[k++] = step.C;
    i += step.Bytes;
    r.Invalid += step.Invalid ? 1 : 0;
  }
  r.Length = k;
  r.Consumed = i;
  return r;
}

CharStep Utf8Char(const unsigned char* in, std::size_t i, std::size_t n, bool endOfValue) {
  const unsigned char b = in[i];
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  char32_t c = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // no overlong forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  }
  if (need == 0) return {1, kReplacementChar, true};  // a continuation byte, or never a first byte
  std::size_t j = 1;
  for (; j <= need && i + j < n; ++j) {
    const unsigned char t = in[i + j];
    if (t < (j == 1 ? lo : 0x80) || t > (j == 1 ? hi : 0xBF)) break;
    c = (c << 6) | (t & 0x3F);
  }
  if (j > need) return {need + 1, c, false};
  if (i + j == n && !endOfValue) return {0, 0, false};
  return {j, kReplacementChar, true};  // the longest valid start of a sequence is one U+FFFD
}

CharStep DoubleByteChar(const unsigned char* in, std::size_t i, std::size_t n,
                        const DoubleBytePage& page, bool endOfValue) {
  const unsigned char b = in[i];
  if (!HasBit(page.Lead, b)) {
    const char32_t c = page.High[b - 0x80];
    return {1, c, c == kReplacementChar};
  }
  if (i + 1 == n && !endOfValue) return {0, 0, false};
  // A pair is a character of the page, kept as one unmappable; a lead byte
  // without its trail byte is no character.
  if (i + 1 < n && HasBit(page.Trail, in[i + 1])) return {2, kReplacementChar, false};
  return {1, kReplacementChar, true};
}

}  // namespace

std::optional<CodePage> ParseCodePage(std::string_view name) {
  name = TrimBlanks(name);
  for (const PageName& p : kPageNames)
    if (EqualsUpper(name, p.Name)) return p.Page;
  return std::nullopt;
}

std::string_view CodePageName(CodePage page) {
  for (const PageName& p : kPageNames)
    if (p.Page == page) return p.Name;
  return {};
}

int ParseAcadVersion(std::string_view acadver) {
  acadver = TrimBlanks(acadver);
  if (acadver.size() < 3 || UpperAscii(acadver[0]) != 'A' || UpperAscii(acadver[1]) != 'C')
    return -1;
  const std::string_view rest = acadver.substr(2);
  if (rest.size() == 4 &&
      std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return (rest[0] - '0') * 1000 + (rest[1] - '0') * 100 + (rest[2] - '0') * 10 + (rest[3] - '0');
  // "AC2.10", "AC1.50": the releases before the four-digit numbers.
  const bool early = rest.find('.') != std::string_view::npos && rest[0] >= '0' && rest[0] <= '9' &&
                     std::all_of(rest.begin(), rest.end(),
                                 [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  return early ? 0 : -1;
}

bool AcadVersionAtLeast(std::string_view acadver, std::string_view minimum) {
  const int v = ParseAcadVersion(acadver);
  return v >= 0 && v >= ParseAcadVersion(minimum);
}

TextCodec MakeTextCodec(std::string_view acadver, std::string_view dwgCodePage) {
  if (AcadVersionAtLeast(acadver, "AC1021")) return {CodePage::Utf8};
  return {ParseCodePage(dwgCodePage).value_or(CodePage::Ansi1252)};
}

DecodeResult DecodeBytes(const TextCodec& codec, std::string_view bytes, std::span<char32_t> out,
                         bool endOfValue) {
  if (codec.Page == CodePage::Utf8) {
    return DecodeLoop(bytes, out,
                      [endOfValue](const unsigned char* in, std::size_t i, std::size_t n) {
                        return Utf8Char(in, i, n, endOfValue);
                      });
  }
  if (IsSingleBytePage(codec.Page)) {
    const auto& high = kSingleBytePages[static_cast<std::size_t>(codec.Page)];
    return DecodeLoop(bytes, out, [&high](const unsigned char* in, std::size_t i, std::size_t) {
      const char32_t c = high[in[i] - 0x80];
      return CharStep{1, c, c == kReplacementChar};
    });
  }
  const auto& page = kDoubleBytePages[static_cast<std::size_t>(codec.Page) - kSingleBytePageCount];
  return DecodeLoop(bytes, out,
                    [&page, endOfValue](const unsigned char* in, std::size_t i, std::size_t n) {
                      return DoubleByteChar(in, i, n, page, endOfValue);
                    });
}

DecodeResult DecodeValue(const TextCodec& codec, std::string_view line, std::span<char32_t> out) {
  if (std::memchr(line.data(), '\\', line.size()) == nullptr)
    return DecodeBytes(codec, line, out, true);

  DecodeResult r;
  EscapeDecoder escapes;
  EscapeDecoder::Release released;
  std::array<char32_t, 256> piece;
  std::string_view rest = line;
  auto put = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (r.Length == out.size()) {
        r.Truncated = true;
        return false;
      }
      out[r.Length++] = released[i];
    }
    return true;
  };
  while (!rest.empty()) {
    const DecodeResult p = DecodeBytes(codec, rest, piece, true);
    r.Invalid += p.Invalid;
    for (std::size_t i = 0; i < p.Length; ++i) {
      if (!put(escapes.Push(piece[i], released))) {
        r.Consumed = line.size() - rest.size();
        return r;
      }
    }
    rest.remove_prefix(p.Consumed);
  }
  put(escapes.Finish(released));
  r.Invalid += escapes.Invalid();
  r.Consumed = r.Truncated ? line.size() - rest.size() : line.size();
  return r;
}

std::size_t EscapeDecoder::Flush(Release& out, std::size_t n) {
  if (highSurrogate_ != 0) {
    out[n++] = kReplacementChar, ++invalid_;
    highSurrogate_ = 0;
  }
  for (std::size_t i = 0; i < heldCount_; ++i) out[n++] = held_[i];
  heldCount_ = 0;
  return n;
}

std::size_t EscapeDecoder::Push(char32_t c, Release& out) {
  if (heldCount_ > 0) {
    const std::size_t at = heldCount_;
    const bool unicode = at > 1 && held_[1] == 'U';
    bool fits = false;
    if (at == 1)
      fits = c == 'U' || c == 'M';
    else if (at == 2)
      fits = c == '+';
    else if (at == 3 && !unicode)
      fits = c >= '1' && c <= '5';
    else
      fits = HexDigit(c) >= 0;
    if (fits) {
      held_[heldCount_++] = c;
      if (heldCount_ < (unicode ? 7u : 8u)) return 0;
      heldCount_ = 0;
      char32_t value = 0;
      for (std::size_t i = unicode ? 3 : 4; i <= at; ++i)
        value = value * 16 + static_cast<char32_t>(HexDigit(held_[i]));
      if (!unicode) value = kReplacementChar;  // a double-byte character, not decoded
      std::size_t n = 0;
      if (unicode && value >= kLowFirst && value <= kLowLast) {
        if (highSurrogate_ == 0) {
          out[n++] = kReplacementChar, ++invalid_;
        } else {
          out[n++] = 0x10000 + ((highSurrogate_ - kHighFirst) << 10) + (value - kLowFirst);
          highSurrogate_ = 0;
        }
        return n;
      }
      n = Flush(out, 0);
      if (unicode && value >= kHighFirst && value < kLowFirst) {
        highSurrogate_ = value;
        return n;
      }
      out[n++] = value;
      return n;
    }
    const std::size_t n = Flush(out, 0);  // not an escape after all: the text as it stands
    if (c == '\\') {
      held_[heldCount_++] = c;
      return n;
    }
    out[n] = c;
    return n + 1;
  }
  if (c == '\\') {
    held_[heldCount_++] = c;
    return 0;
  }
  std::size_t n = highSurrogate_ != 0 ? Flush(out, 0) : 0;
  out[n++] = c;
  return n;
}

std::size_t EscapeDecoder::Finish(Release& out) {
  return Flush(out, 0);
}

std::optional<char32_t> CaretCharacter(char32_t c) {
  if (c == ' ') return U'^';
  if (c < 0x21 || c > 0x7E) return std::nullopt;
  return static_cast<char32_t>((static_cast<int>(c) - 64 + 126) % 126);
}

char32_t SpecialCharacter(char32_t c) {
  switch (c) {
    case 'c':
    case 'C':
      return U'\u00D8';
    case 'd':
    case 'D':
      return U'\u00B0';
    case 'p':
    case 'P':
      return U'\u00B1';
    default:
      return 0;
  }
}

std::size_t DecodeTextString(const TextCodec& codec, std::span<char32_t> text) {
  const std::size_t n = text.size();
  std::size_t i = 0, w = 0;
  while (i < n) {
    const char32_t c = text[i];
    if (c == '^' && i + 1 < n) {
      if (const auto m = CaretCharacter(text[i + 1])) {
        text[w++] = *m < 0x20 ? U' ' : *m;
        i += 2;
        continue;
      }
    }
    if (c != '%' || i + 2 >= n || text[i + 1] != '%') {
      text[w++] = c, ++i;
      continue;
    }
    const char32_t code = text[i + 2];
    if (const char32_t special = SpecialCharacter(code); special != 0) {
      text[w++] = special, i += 3;
    } else if (code == '%') {
      text[w++] = '%', i += 3;
    } else if (code == 'u' || code == 'U' || code == 'o' || code == 'O' || code == 'k' ||
               code == 'K') {
      i += 3;
    } else if (code >= '0' && code <= '9') {
      i += 2;
      unsigned number = 0;
      for (int digits = 0; digits < 3 && i < n && text[i] >= '0' && text[i] <= '9'; ++digits)
        number = number * 10 + static_cast<unsigned>(text[i++] - '0');
      if (number > 255)
        text[w++] = kReplacementChar;
      else if (number >= 0x80)
        text[w++] = NumberedTable(codec.Page)[number - 0x80];
      else if (number >= 0x20 && number != 0x7F)
        text[w++] = number;
    } else {
      text[w++] = '%', text[w++] = '%', i += 2;
    }
  }
  return w;
}

std::optional<Unmappable> ParseUnmappable(std::string_view name) {
  if (name == "question") return Unmappable::Question;
  if (name == "escape") return Unmappable::Escape;
  if (name == "drop") return Unmappable::Drop;
  return std::nullopt;
}

std::optional<std::uint8_t> Windows1252Byte(char32_t c) {
  if (c == 0) return std::nullopt;
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  if (c < 0x100 || c > 0xFFFF) return std::nullopt;
  const auto* end = kWindows1252Specials.end();
  const auto* it = std::lower_bound(kWindows1252Specials.begin(), end, c,
                                    [](const Windows1252Special& s, char32_t v) {
                                      return static_cast<char32_t>(s.CodePoint) < v;
                                    });
  if (it == end || it->CodePoint != c) return std::nullopt;
  return it->Byte;
}

namespace {

std::size_t PutEscape(char32_t unit, char* out) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out[0] = '\\', out[1] = 'U', out[2] = '+';
  for (int i = 0; i < 4; ++i) out[3 + i] = kHex[(unit >> (12 - 4 * i)) & 0xF];
  return 7;
}

}  // namespace

EncodeResult EncodeWindows1252(std::span<const char32_t> text, Unmappable policy,
                               std::span<char> out) {
  EncodeResult r;
  const std::size_t room = out.size();
  for (const char32_t c : text) {
    if (c < 0x80 && c != 0) {  // the common case first
      if (r.Length == room) break;
      out[r.Length++] = static_cast<char>(c);
    } else if (const auto byte = Windows1252Byte(c)) {
      if (r.Length == room) break;
      out[r.Length++] = static_cast<char>(*byte);
    } else if (policy == Unmappable::Question) {
      if (r.Length == room) break;
      out[r.Length++] = '?', ++r.Replaced;
    } else if (policy == Unmappable::Drop) {
      ++r.Replaced;
    } else {
      const bool pair = c > 0xFFFF && c <= 0x10FFFF;
      if (room - r.Length < (pair ? 14u : 7u)) break;
      if (pair) {
        const char32_t v = c - 0x10000;
        r.Length += PutEscape(kHighFirst + (v >> 10), out.data() + r.Length);
        r.Length += PutEscape(kLowFirst + (v & 0x3FF), out.data() + r.Length);
      } else {
        r.Length += PutEscape(c > 0xFFFF ? kReplacementChar : c, out.data() + r.Length);
      }
      ++r.Replaced;
    }
    ++r.Consumed;
  }
  r.Truncated = r.Consumed < text.size();
  return r;
}

}  // namespace dz
