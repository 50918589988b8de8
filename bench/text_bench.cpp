// Micro-benchmarks of the text of modern drawings: value lines decoded by
// encoding (the plain ASCII path every name and most texts take, UTF-8,
// Windows-1252, escapes), Windows-1252 encoding, and MTEXT inline codes.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "core/text_codec.h"
#include "entities/mtext_format.h"

namespace dz {
namespace {

void Decode(benchmark::State& state, CodePage page, const std::string& line) {
  std::array<char32_t, 8192> out;
  const TextCodec codec{page};
  for (auto _ : state) {
    const DecodeResult r = DecodeValue(codec, line, out);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

const std::string kAscii = "Title block, sheet 3 of 12: ground floor plan (revision B)";
const std::string kUtf8 = "Grundriss Erdgeschoß, Maßstab 1:50, Türen und Fenster nach Plan Ö-12";
const std::string k1252 =
    "Grundriss Erdgescho\xDF, Ma\xDFstab 1:50, T\xFCren und Fenster nach Plan \xD6-12";
const std::string kEscapes =
    "\\U+041F\\U+043B\\U+0430\\U+043D \\U+044D\\U+0442\\U+0430\\U+0436\\U+0430 1:100";

void BM_DecodeAscii(benchmark::State& s) {
  Decode(s, CodePage::Utf8, kAscii);
}
void BM_DecodeUtf8(benchmark::State& s) {
  Decode(s, CodePage::Utf8, kUtf8);
}
void BM_DecodeAnsi1252(benchmark::State& s) {
  Decode(s, CodePage::Ansi1252, k1252);
}
void BM_DecodeEscapes(benchmark::State& s) {
  Decode(s, CodePage::Utf8, kEscapes);
}
BENCHMARK(BM_DecodeAscii);
BENCHMARK(BM_DecodeUtf8);
BENCHMARK(BM_DecodeAnsi1252);
BENCHMARK(BM_DecodeEscapes);

void BM_EncodeWindows1252(benchmark::State& state) {
  std::array<char32_t, 256> text;
  const DecodeResult d = DecodeValue({CodePage::Utf8}, kUtf8, text);
  std::array<char, 256> out;
  for (auto _ : state) {
    const EncodeResult r = EncodeWindows1252({text.data(), d.Length}, Unmappable::Question, out);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.Length));
}
BENCHMARK(BM_EncodeWindows1252);

void BM_MtextFormat(benchmark::State& state) {
  // A dimension-like MTEXT with font, height and stacking codes, 250-byte chunks.
  std::string text;
  while (text.size() < 2000)
    text += "{\\fArial|b0|i0|c0|p34;\\H2.5;\\A1;%%c30\\S+0.1^ -0.2;} Bohrung \\P";
  std::array<char32_t, 4096> out;
  const TextCodec codec{CodePage::Utf8};
  for (auto _ : state) {
    MtextFormat f(out);
    for (std::size_t at = 0; at < text.size(); at += 250)
      f.Feed(codec, std::string_view(text).substr(at, 250));
    f.Finish();
    benchmark::DoNotOptimize(f.LineCount());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MtextFormat);

}  // namespace
}  // namespace dz

BENCHMARK_MAIN();
