// Generates large, realistic R12 drawings for the benchmarks: a HEADER with
// variables, LTYPE, LAYER and STYLE tables, about 50 blocks of 5 to 30
// entities with INSERTs nested up to depth 3, and an ENTITIES section of the
// usual mix until the file has the requested size. The output depends only on
// the seed, the size and the line ending.
//
//   gen_dxf OUTPUT SIZE_MB [--seed N] [--crlf] [--flat | --insert-share P] [--modern]
//   gen_dxf OUTPUT --lines N       N LINEs and nothing else
//   gen_dxf OUTPUT --inserts N     N INSERTs of one block of ten LINEs
//
// --modern writes the drawing as today's CAD programs do (AC1021, the modern
// reader's): handles, owners and subclass markers on every entity and table
// entry, application groups and extended data, millimetres, layer names with
// blanks, a frozen and a switched-off layer, true colours and lineweights,
// UTF-8 text, paper space entities, LWPOLYLINE and MTEXT among the entities,
// CLASSES and OBJECTS sections.
// --flat puts POINTs where the ENTITIES section would have INSERTs: the
// drawing then has as many records as entities, like what the peer readers
// deliver. --insert-share P makes P % of the ENTITIES section INSERTs (of the
// blocks that the usual INSERTs name), the rest the usual mix without them. The last two give drawings of the same number of records, to compare what
// a record costs when it comes from an expanded block.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// splitmix64: the same numbers on every platform and compiler, unlike the
// distributions of <random>.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Uniform in [lo, hi), on a grid of 1/1024 so that the values are exact.
  double Range(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 54) / 1024.0;
  }
  bool Chance(int percent) { return Below(100) < percent; }
};

class Writer {
 public:
  Writer(std::FILE* f, bool crlf) : file_(f), eol_(crlf ? "\r\n" : "\n") {
    buffer_.reserve(kChunk + 512);
  }
  ~Writer() { Flush(); }

  // Code right-aligned in three columns, as R12 writers do.
  void Code(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", code);
    Line(text);
  }
  void Group(int code, const char* value) {
    Code(code);
    Line(value);
  }
  void Group(int code, int value) {
    Code(code);
    char text[16];
    std::snprintf(text, sizeof text, "%6d", value);
    Line(text);
  }
  // "%.6f", through to_chars: the same text, much faster.
  void Real(int code, double value) {
    Code(code);
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    (void)ec;
    *end = '\0';
    Line(text);
  }
  void Line(const char* text) {
    buffer_.append(text);
    buffer_.append(eol_);
    if (buffer_.size() >= kChunk) Flush();
  }
  uint64_t Written() const { return written_ + buffer_.size(); }
  void Flush() {
    if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    written_ += buffer_.size();
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;
  std::FILE* file_;
  const char* eol_;
  std::string buffer_;
  uint64_t written_ = 0;
};

const char* const kLineTypes[] = {"CONTINUOUS", "DASHED", "HIDDEN",  "CENTER",
                                  "PHANTOM",    "DOT",    "DASHDOT", "BORDER"};
constexpr int kLineTypeCount = 8;
constexpr int kLayerCount = 20;
constexpr int kBlockCount = 50;
const char* const kWords[] = {"DOOR",  "WINDOW", "WALL",      "ROOM",    "KITCHEN", "BATH",
                              "STAIR", "LEVEL",  "NORTH",     "SECTION", "DETAIL",  "SCALE",
                              "1:50",  "PLAN",   "ELEVATION", "A-A"};

const char* const kModernWords[] = {
    "Ma\xC3\x9F"
    "e",
    "T\xC3\xBCr", "\xE6\x97\xA5\xE6\x9C\xAC", "\xC3\x98 12",
    "Stra\xC3\x9F"
    "e"};

struct Drawing {
  Writer& out;
  Random& rnd;
  std::vector<std::string> layers;
  std::vector<std::string> blocks;
  std::vector<int> blockLevel;  // 0: may insert level 1; 1: may insert level 2; 2: no INSERT
  bool modern = false;
  uint64_t handle = 0x100;

  const std::string& AnyLayer() { return layers[static_cast<std::size_t>(rnd.Below(kLayerCount))]; }

  void Handle() {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle++));
    out.Group(5, text);
  }

  void Common(const std::string& layer) {
    if (modern) {
      Handle();
      if (rnd.Chance(5)) {
        out.Group(102, "{ACAD_REACTORS");
        out.Group(330, "1F");
        out.Group(102, "}");
      }
      out.Group(330, "1F");
      out.Group(100, "AcDbEntity");
      if (rnd.Chance(2)) out.Group(67, 1);
    }
    out.Group(8, layer.c_str());
    if (rnd.Chance(10)) out.Group(6, kLineTypes[rnd.Below(kLineTypeCount)]);
    if (rnd.Chance(15)) out.Group(62, 1 + rnd.Below(255));
    if (modern && rnd.Chance(5)) out.Group(420, rnd.Below(1 << 24));
    if (modern && rnd.Chance(10)) out.Group(370, rnd.Chance(50) ? -1 : 13 + rnd.Below(100));
    if (modern) out.Group(100, "AcDbSubclass");
  }
  void ExtendedData() {
    if (!modern || !rnd.Chance(5)) return;
    out.Group(1001, "BENCH");
    out.Group(1000, "extended data of the generator");
    out.Real(1010, rnd.Range(0, 10));
    out.Real(1020, rnd.Range(0, 10));
    out.Real(1030, 0.0);
  }
  void Point(int code, double x, double y) {
    out.Real(code, x);
    out.Real(code + 10, y);
    out.Real(code + 20, 0.0);
  }

  void Line(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "LINE");
    Common(layer);
    Point(10, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
    Point(11, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
    ExtendedData();
  }
  void Arc(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "ARC");
    Common(layer);
    Point(10, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
    out.Real(40, rnd.Range(0.1, extent / 4));
    out.Real(50, rnd.Range(0, 360));
    out.Real(51, rnd.Range(0, 360));
  }
  void Circle(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "CIRCLE");
    Common(layer);
    Point(10, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
    out.Real(40, rnd.Range(0.1, extent / 4));
  }
  void Text(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "TEXT");
    Common(layer);
    Point(10, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
    out.Real(40, rnd.Range(0.1, 2.0));
    std::string text;
    for (int i = 0, n = 1 + rnd.Below(5); i < n; ++i) {
      if (i) text += ' ';
      text += modern && rnd.Chance(20) ? kModernWords[rnd.Below(5)] : kWords[rnd.Below(16)];
    }
    if (rnd.Chance(10)) text += " %%c12";
    out.Group(1, text.c_str());
    if (rnd.Chance(30)) out.Real(50, rnd.Range(0, 360));
    if (rnd.Chance(10)) out.Real(41, rnd.Range(0.5, 1.5));
    if (rnd.Chance(5)) out.Real(51, rnd.Range(-30, 30));
    if (rnd.Chance(20)) out.Group(7, "STANDARD");
  }
  void Filled(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, rnd.Chance(50) ? "SOLID" : "TRACE");
    Common(layer);
    for (int k = 0; k < 4; ++k) Point(10 + k, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
  }
  void DxfPoint(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "POINT");
    Common(layer);
    Point(10, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
  }
  void Polyline(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "POLYLINE");
    Common(layer);
    out.Group(66, 1);
    Point(10, 0.0, 0.0);
    const bool closed = rnd.Chance(30);
    out.Group(70, closed ? 1 : 0);
    const bool widths = rnd.Chance(15);
    if (widths) {
      out.Real(40, rnd.Range(0, 0.5));
      out.Real(41, rnd.Range(0, 0.5));
    }
    const bool bulges = rnd.Chance(25);
    double x = ox + rnd.Range(0, extent), y = oy + rnd.Range(0, extent);
    for (int i = 0, n = 3 + rnd.Below(48); i < n; ++i) {
      out.Group(0, "VERTEX");
      if (modern) {
        Handle();
        out.Group(100, "AcDbEntity");
      }
      out.Group(8, layer.c_str());
      Point(10, x, y);
      if (bulges && rnd.Chance(40)) out.Real(42, rnd.Range(-1, 1));
      if (widths && rnd.Chance(20)) {
        out.Real(40, rnd.Range(0, 0.5));
        out.Real(41, rnd.Range(0, 0.5));
      }
      x += rnd.Range(-extent / 8, extent / 8);
      y += rnd.Range(-extent / 8, extent / 8);
    }
    out.Group(0, "SEQEND");
    out.Group(8, layer.c_str());
  }
  // Entities that the converter skips today (counted in its report).
  void LwPolyline(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "LWPOLYLINE");
    Common(layer);
    const int n = 2 + rnd.Below(20);
    out.Group(90, n);
    out.Group(70, rnd.Below(2));
    for (int i = 0; i < n; ++i) {
      out.Real(10, ox + rnd.Range(0, extent));
      out.Real(20, oy + rnd.Range(0, extent));
    }
  }
  void MText(const std::string& layer, double ox, double oy, double extent) {
    out.Group(0, "MTEXT");
    Common(layer);
    Point(10, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
    out.Real(40, rnd.Range(0.1, 2.0));
    out.Group(1, "{\\fArial|b0;Room\\P%%c 12}");
  }
  void Insert(const std::string& layer, int block, double ox, double oy, double extent,
              bool arrays) {
    out.Group(0, "INSERT");
    Common(layer);
    out.Group(2, blocks[static_cast<std::size_t>(block)].c_str());
    Point(10, ox + rnd.Range(0, extent), oy + rnd.Range(0, extent));
    if (rnd.Chance(30)) {
      const double s = rnd.Range(0.25, 4);
      out.Real(41, s);
      out.Real(42, rnd.Chance(80) ? s : rnd.Range(0.25, 4));
    }
    if (rnd.Chance(30)) out.Real(50, rnd.Range(0, 360));
    if (arrays && rnd.Chance(5)) {
      out.Group(70, 2 + rnd.Below(3));
      out.Group(71, 1 + rnd.Below(3));
      out.Real(44, rnd.Range(10, 50));
      out.Real(45, rnd.Range(10, 50));
    }
  }

  // One entity of the usual mix; INSERTs name blocks of the given level, or
  // none when level is -1.
  void Entity(const std::string& layer, double ox, double oy, double extent, int insertLevel,
              bool arrays) {
    const int pick = rnd.Below(100);
    if (pick < 40) return Line(layer, ox, oy, extent);
    if (pick < 50) return Arc(layer, ox, oy, extent);
    if (pick < 60) return Circle(layer, ox, oy, extent);
    if (pick < 70) return Text(layer, ox, oy, extent);
    if (modern && pick < 73) return LwPolyline(layer, ox, oy, extent);
    if (modern && pick < 75) return MText(layer, ox, oy, extent);
    if (pick < 85) return Polyline(layer, ox, oy, extent);
    if (pick < 90) return Filled(layer, ox, oy, extent);
    if (pick < 95 || insertLevel < 0) return DxfPoint(layer, ox, oy, extent);
    int block;
    do block = rnd.Below(kBlockCount);
    while (insertLevel > 0 && blockLevel[static_cast<std::size_t>(block)] != insertLevel);
    Insert(layer, block, ox, oy, extent, arrays);
  }

  void Header() {
    out.Group(0, "SECTION");
    out.Group(2, "HEADER");
    out.Group(9, "$ACADVER");
    out.Group(1, modern ? "AC1021" : "AC1009");
    if (modern) {
      out.Group(9, "$DWGCODEPAGE");
      out.Group(3, "ANSI_1252");
      out.Group(9, "$INSUNITS");
      out.Group(70, 4);
    }
    out.Group(9, "$INSBASE");
    Point(10, 0.0, 0.0);
    out.Group(9, "$EXTMIN");
    Point(10, 0.0, 0.0);
    out.Group(9, "$EXTMAX");
    Point(10, 1000.0, 1000.0);
    out.Group(9, "$LIMMIN");
    out.Real(10, 0.0);
    out.Real(20, 0.0);
    out.Group(9, "$LIMMAX");
    out.Real(10, 1000.0);
    out.Real(20, 1000.0);
    out.Group(9, "$TEXTSIZE");
    out.Real(40, 0.2);
    out.Group(9, "$LTSCALE");
    out.Real(40, 1.0);
    out.Group(9, "$CLAYER");
    out.Group(8, "0");
    out.Group(9, "$LUNITS");
    out.Group(70, 2);
    out.Group(9, "$LUPREC");
    out.Group(70, 4);
    out.Group(0, "ENDSEC");
    if (!modern) return;
    out.Group(0, "SECTION");
    out.Group(2, "CLASSES");
    out.Group(0, "CLASS");
    out.Group(1, "ACDBDICTIONARYWDFLT");
    out.Group(2, "AcDbDictionaryWithDefault");
    out.Group(3, "ObjectDBX Classes");
    out.Group(90, 0);
    out.Group(0, "ENDSEC");
  }

  // A table's own groups as modern writers give them, before its count.
  void TableHead(const char* name, int count) {
    out.Group(0, "TABLE");
    out.Group(2, name);
    if (modern) {
      Handle();
      out.Group(330, "0");
      out.Group(100, "AcDbSymbolTable");
    }
    out.Group(70, count);
  }
  void EntryHead(const char* kind, const char* subclass) {
    out.Group(0, kind);
    if (!modern) return;
    Handle();
    out.Group(330, "2");
    out.Group(100, "AcDbSymbolTableRecord");
    out.Group(100, subclass);
  }

  void Tables() {
    out.Group(0, "SECTION");
    out.Group(2, "TABLES");
    TableHead("LTYPE", kLineTypeCount);
    for (const char* name : kLineTypes) {
      EntryHead("LTYPE", "AcDbLinetypeTableRecord");
      out.Group(2, name);
      out.Group(70, 0);
      out.Group(3, "");
      out.Group(72, 65);
      out.Group(73, 0);
      out.Real(40, 0.0);
    }
    out.Group(0, "ENDTAB");
    TableHead("LAYER", kLayerCount);
    for (int i = 0; i < kLayerCount; ++i) {
      EntryHead("LAYER", "AcDbLayerTableRecord");
      out.Group(2, layers[static_cast<std::size_t>(i)].c_str());
      // In the modern drawing one layer is frozen and one switched off.
      out.Group(70, modern && i == kLayerCount - 1 ? 1 : 0);
      const int colour = i == 0 ? 7 : 1 + rnd.Below(255);
      out.Group(62, modern && i == kLayerCount - 2 ? -colour : colour);
      out.Group(6, kLineTypes[i == 0 ? 0 : rnd.Below(kLineTypeCount)]);
      if (modern) out.Group(370, -3);
    }
    out.Group(0, "ENDTAB");
    TableHead("STYLE", 1);
    EntryHead("STYLE", "AcDbTextStyleTableRecord");
    out.Group(2, "STANDARD");
    out.Group(70, 0);
    out.Real(40, 0.0);
    out.Real(41, 1.0);
    out.Real(50, 0.0);
    out.Group(71, 0);
    out.Group(3, "txt");
    out.Group(0, "ENDTAB");
    out.Group(0, "ENDSEC");
  }

  void Blocks() {
    out.Group(0, "SECTION");
    out.Group(2, "BLOCKS");
    for (int b = 0; b < kBlockCount; ++b) {
      out.Group(0, "BLOCK");
      if (modern) {
        Handle();
        out.Group(330, "1F");
        out.Group(100, "AcDbEntity");
      }
      out.Group(8, "0");
      if (modern) out.Group(100, "AcDbBlockBegin");
      out.Group(2, blocks[static_cast<std::size_t>(b)].c_str());
      out.Group(70, 0);
      Point(10, rnd.Range(-5, 5), rnd.Range(-5, 5));
      const int level = blockLevel[static_cast<std::size_t>(b)];
      for (int i = 0, n = 5 + rnd.Below(26); i < n; ++i)
        Entity(rnd.Chance(70) ? layers[0] : AnyLayer(), -10, -10, 20, level < 2 ? level + 1 : -1,
               false);
      out.Group(0, "ENDBLK");
      out.Group(8, "0");
    }
    out.Group(0, "ENDSEC");
  }

  void Entities(uint64_t target, bool flat, int insertShare) {
    out.Group(0, "SECTION");
    out.Group(2, "ENTITIES");
    // Leave room for the end of the file.
    const uint64_t room = modern ? 200 : 40;
    while (out.Written() + room < target) {
      if (insertShare < 0) {
        Entity(AnyLayer(), 0, 0, 1000, flat ? -1 : 0, true);
      } else if (rnd.Chance(insertShare)) {
        Insert(AnyLayer(), rnd.Below(kBlockCount), 0, 0, 1000, true);
      } else {
        Entity(AnyLayer(), 0, 0, 1000, -1, true);
      }
    }
    out.Group(0, "ENDSEC");
    if (modern) {
      out.Group(0, "SECTION");
      out.Group(2, "OBJECTS");
      out.Group(0, "DICTIONARY");
      Handle();
      out.Group(330, "0");
      out.Group(100, "AcDbDictionary");
      out.Group(3, "ACAD_GROUP");
      out.Group(350, "D");
      out.Group(0, "ENDSEC");
    }
    out.Group(0, "EOF");
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: gen_dxf OUTPUT SIZE_MB [--seed N] [--crlf] [--flat | --insert-share P]\n"
               "                [--modern]\n"
               "       gen_dxf OUTPUT --lines N | --inserts N\n");
  return 2;
}

// A LINE of the record-cost drawings: all on layer 0, no optional groups.
void PlainLine(Writer& out, Random& rnd) {
  out.Group(0, "LINE");
  out.Group(8, "0");
  for (int code : {10, 20, 30, 11, 21, 31})
    out.Real(code, code % 10 == 0 ? 0.0 : rnd.Range(0, 1000));
}

void RecordCostDrawing(Writer& out, Random& rnd, bool inserts, long count) {
  if (inserts) {
    out.Group(0, "SECTION");
    out.Group(2, "BLOCKS");
    out.Group(0, "BLOCK");
    out.Group(8, "0");
    out.Group(2, "TEN");
    out.Group(70, 0);
    for (int code : {10, 20, 30}) out.Real(code, 0.0);
    for (int i = 0; i < 10; ++i) PlainLine(out, rnd);
    out.Group(0, "ENDBLK");
    out.Group(8, "0");
    out.Group(0, "ENDSEC");
  }
  out.Group(0, "SECTION");
  out.Group(2, "ENTITIES");
  for (long i = 0; i < count; ++i) {
    if (!inserts) {
      PlainLine(out, rnd);
      continue;
    }
    out.Group(0, "INSERT");
    out.Group(8, "0");
    out.Group(2, "TEN");
    out.Real(10, rnd.Range(0, 1000));
    out.Real(20, rnd.Range(0, 1000));
    out.Real(30, 0.0);
  }
  out.Group(0, "ENDSEC");
  out.Group(0, "EOF");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const char* path = argv[1];
  if (argc == 4 &&
      (std::strcmp(argv[2], "--lines") == 0 || std::strcmp(argv[2], "--inserts") == 0)) {
    const long count = std::atol(argv[3]);
    if (count <= 0) return Usage();
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
      std::perror(path);
      return 1;
    }
    Random rnd{1};
    {
      Writer out(f, false);
      RecordCostDrawing(out, rnd, std::strcmp(argv[2], "--inserts") == 0, count);
    }
    return std::fclose(f) == 0 ? 0 : 1;
  }
  const double megabytes = std::atof(argv[2]);
  uint64_t seed = 1;
  bool crlf = false;
  bool flat = false;
  bool modern = false;
  int insertShare = -1;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--crlf") == 0) {
      crlf = true;
    } else if (std::strcmp(argv[i], "--flat") == 0) {
      flat = true;
    } else if (std::strcmp(argv[i], "--modern") == 0) {
      modern = true;
    } else if (std::strcmp(argv[i], "--insert-share") == 0 && i + 1 < argc && !flat) {
      insertShare = std::atoi(argv[++i]);
      if (insertShare < 0 || insertShare > 100) return Usage();
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (megabytes <= 0) return Usage();

  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::perror(path);
    return 1;
  }
  Random rnd{seed};
  {
    Writer out(f, crlf);
    Drawing d{out, rnd, {}, {}, {}};
    d.modern = modern;
    d.layers.push_back("0");
    for (int i = 1; i < kLayerCount; ++i)
      d.layers.push_back((modern ? "Layer " : "LAYER-") + std::to_string(i));
    for (int b = 0; b < kBlockCount; ++b) {
      d.blocks.push_back("BLK" + std::to_string(b));
      d.blockLevel.push_back(b % 3);
    }
    d.Header();
    d.Tables();
    d.Blocks();
    d.Entities(static_cast<uint64_t>(megabytes * 1024 * 1024), flat, insertShare);
  }
  if (std::fclose(f) != 0) {
    std::perror(path);
    return 1;
  }
  return 0;
}
