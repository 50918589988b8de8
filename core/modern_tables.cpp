// The modern reader's HEADER and TABLES sections, its layer and line type
// tables.
#include "core/modern_tables.h"

#include <cstring>

#include "core/aci_palette.h"
#include "core/conversion.h"
#include "core/group_reader.h"
#include "core/group_table.h"
#include "core/layers.h"
#include "core/modern_attributes.h"
#include "core/text_codec.h"
#include "zrg/format.h"

namespace dz {
namespace {

// Hash slots of the two tables: twice their entries, a power of two.
constexpr int kLayerSlots = 2 * kMaxModernLayers;
constexpr int kLineTypeSlots = 2 * kMaxLineTypes;
static_assert((kLayerSlots & (kLayerSlots - 1)) == 0 &&
              (kLineTypeSlots & (kLineTypeSlots - 1)) == 0);
static_assert(kMaxModernLayers < 32767 && kMaxLineTypes < 32767, "indexes fit the slots");

constexpr uint32_t kDefaultLayerColorNumber = 7;
constexpr int16_t kContinuous = 2;

char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

uint32_t NameHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(Fold(c))) * 16777619u;
  return h;
}

void DestroyModernTables(ModernTables* tables) {
  delete tables;
}

// The slot of a name: the one that holds it, or the free one where it goes.
template <typename Entry>
int16_t& SlotOf(int16_t* slots, int slotCount, const Entry* entries, std::string_view name) {
  uint32_t i = NameHash(name) & static_cast<uint32_t>(slotCount - 1);
  for (;;) {
    int16_t& slot = slots[i];
    if (slot == 0) return slot;
    const Entry& e = entries[slot - 1];
    if (SameName({e.Name, e.NameLength}, name)) return slot;
    i = (i + 1) & static_cast<uint32_t>(slotCount - 1);
  }
}

template <typename Entry>
void SetName(Entry& e, std::string_view name) {
  if (!name.empty()) std::memcpy(e.Name, name.data(), name.size());
  e.Name[name.size()] = '\0';
  e.NameLength = static_cast<uint8_t>(name.size());
}

ModernLayer DefaultLayer(std::string_view name) {
  ModernLayer layer;
  SetName(layer, name);
  layer.Off = false;
  layer.Frozen = false;
  layer.Color = PaletteColor(kDefaultLayerColorNumber).value_or(0);
  layer.LineStyle = kContinuous;
  layer.LineWeight = kDefaultLineWidth;
  return layer;
}

// Adds a layer (false when the table is full); a name already there keeps
// its first entry, except layer "0", which a LAYER entry replaces.
bool AddLayer(ModernTables& t, const ModernLayer& layer, int16_t* index) {
  const std::string_view name{layer.Name, layer.NameLength};
  int16_t& slot = SlotOf(t.LayerSlots.get(), kLayerSlots, t.Layers.get(), name);
  if (slot != 0) {
    *index = static_cast<int16_t>(slot - 1);
    return true;
  }
  if (t.LayerCount >= kMaxModernLayers) return false;
  t.Layers[static_cast<std::size_t>(t.LayerCount)] = layer;
  slot = static_cast<int16_t>(++t.LayerCount);
  *index = static_cast<int16_t>(t.LayerCount - 1);
  return true;
}

// --- HEADER ---

enum class HeaderVar {
  None,
  AcadVer,
  CodePage,
  InsUnits,
  DimScale,
  DimAsz,
  DimTxt,
  DimGap,
  DimExe,
  DimExo,
  DimTsz,
  PdMode,
  PdSize
};

struct HeaderVarName {
  std::string_view Name;
  HeaderVar Var;
};
constexpr HeaderVarName kHeaderVars[] = {
    {"$ACADVER", HeaderVar::AcadVer},   {"$DWGCODEPAGE", HeaderVar::CodePage},
    {"$INSUNITS", HeaderVar::InsUnits}, {"$DIMSCALE", HeaderVar::DimScale},
    {"$DIMASZ", HeaderVar::DimAsz},     {"$DIMTXT", HeaderVar::DimTxt},
    {"$DIMGAP", HeaderVar::DimGap},     {"$DIMEXE", HeaderVar::DimExe},
    {"$DIMEXO", HeaderVar::DimExo},     {"$DIMTSZ", HeaderVar::DimTsz},
    {"$PDMODE", HeaderVar::PdMode},     {"$PDSIZE", HeaderVar::PdSize},
};

HeaderVar FindHeaderVar(std::string_view name) {
  for (const HeaderVarName& v : kHeaderVars)
    if (v.Name == name) return v.Var;
  return HeaderVar::None;
}

template <std::size_t N>
void KeepHeaderText(char (&out)[N], const GroupReader& r) {
  std::size_t n = static_cast<std::size_t>(r.GroupValueLength);
  if (n > N - 1) n = N - 1;
  std::memcpy(out, r.GroupValue, n);
  out[n] = '\0';
}

// The value group of a variable; a variable's other groups (a point's 20 and
// 30) are not needed.
void TakeHeaderValue(Conversion& run, HeaderVar var) {
  GroupReader& r = run.reader;
  DrawingState& d = run.drawing;
  HeaderVariables& h = d.Header;
  auto number = [&run, &r]() {
    ParseDouble(run);
    return r.DoubleValue;
  };
  switch (var) {
    case HeaderVar::None:
      break;
    case HeaderVar::AcadVer:
      if (r.GroupCode == 1) KeepHeaderText(d.AcadVer, r);
      break;
    case HeaderVar::CodePage:
      if (r.GroupCode == 3) KeepHeaderText(d.CodePage, r);
      break;
    case HeaderVar::InsUnits:
      if (r.GroupCode == 70) {
        ParseInt(run);
        d.InsUnits = r.IntValue;
      }
      break;
    case HeaderVar::PdMode:
      if (r.GroupCode == 70) {
        ParseInt(run);
        h.PdMode = r.IntValue;
      }
      break;
    case HeaderVar::DimScale:
      h.DimScale = number();
      break;
    case HeaderVar::DimAsz:
      h.DimAsz = number();
      break;
    case HeaderVar::DimTxt:
      h.DimTxt = number();
      break;
    case HeaderVar::DimGap:
      h.DimGap = number();
      break;
    case HeaderVar::DimExe:
      h.DimExe = number();
      break;
    case HeaderVar::DimExo:
      h.DimExo = number();
      break;
    case HeaderVar::DimTsz:
      h.DimTsz = number();
      break;
    case HeaderVar::PdSize:
      h.PdSize = number();
      break;
  }
}

// --- TABLES ---

void CheckNameLength(Conversion& run, FieldValue&, void*) {
  if (run.reader.ValueLineLength > kMaxTextLength)
    ReportError(run, Error::NameTooLong, GroupLines(run));
}

// A table's own groups before its first entry: the name (2) is the one that
// counts; handles, owners, subclass markers and the advisory count are not
// needed.
constexpr GroupField kTableFields[] = {{2, Take::Text, Need::Required}};

// The line style of a layer's line type, resolved while its group is the
// current one. BYLAYER and BYBLOCK mean nothing on a layer and give layer
// "0"'s style.
void ResolveLayerLineStyle(Conversion& run, FieldValue& value, void*) {
  CheckNameLength(run, value, nullptr);
  const GroupReader& r = run.reader;
  const std::string_view name{r.ValueLine, static_cast<std::size_t>(r.ValueLineLength)};
  if (SameName(name, "BYLAYER") || SameName(name, "BYBLOCK"))
    value.integer = ModernLayerAt(run, 0).LineStyle;
  else
    value.integer = ModernLineStyle(run, name);
}

constexpr GroupField kLayerFields[] = {{2, Take::Line, Need::Required, CheckNameLength},
                                       {70, Take::Int},
                                       {62, Take::Int},
                                       {420, Take::Int32},
                                       {6, Take::Present, Need::Optional, ResolveLayerLineStyle},
                                       {370, Take::Int}};

void CountPatternElement(Conversion& run, FieldValue& value, void*) {
  LineTypePattern& p = Modern(run).Pattern;
  if (value.number > 0.0) ++p.Dashes;
  if (value.number == 0.0) ++p.Dots;
}

constexpr GroupField kLineTypeFields[] = {{2, Take::Line, Need::Required, CheckNameLength},
                                          {49, Take::Double, Need::Repeated, CountPatternElement}};

// Called with the table's first entry (or ENDTAB) read; returns with ENDTAB
// read. An entry of another kind is Error 10.
template <typename ReadEntry>
void ReadEntries(Conversion& run, Keyword kind, ReadEntry readEntry) {
  GroupReader& r = run.reader;
  for (;;) {
    if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    if (r.KeywordIndex == KwENDTAB) return;
    if (r.KeywordIndex != kind) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    readEntry();
  }
}

void ReadLayerEntry(Conversion& run) {
  ModernTables& t = Modern(run);
  Groups g(kLayerFields);
  ReadDefinitionGroups(run, g, Error::IncompleteLayer);
  const std::string_view name = g.text.View();
  ModernLayer layer = DefaultLayer(name);
  const int16_t colour = g.Int(62, static_cast<int16_t>(kDefaultLayerColorNumber));
  if (colour < -255 || colour > 255) ReportError(run, Error::IllegalLayerColor, Line(g.LineOf(62)));
  layer.Off = colour < 0;
  if (colour == 0)
    layer.Color = ModernLayerAt(run, 0).Color;
  else
    layer.Color = PaletteColor(colour).value_or(layer.Color);
  if (g.Seen(420)) layer.Color = TrueColor(g.Int32(420));
  layer.Frozen = (g.Int(70) & 1) != 0;
  const int16_t weight = g.Int(370, -3);
  if (weight >= 0) layer.LineWeight = static_cast<uint16_t>(weight);
  if (g.Seen(6)) layer.LineStyle = g.Int(6);
  int16_t index = 0;
  if (SameName(name, "0"))
    t.Layers[0] = layer;
  else if (!AddLayer(t, layer, &index))
    ReportError(run, Error::IllegalLayerCount, Line(g.LineOf(2)));
}

// A line type's style from its dash pattern; a name the table has already
// keeps its first entry, and entries beyond the table's size are left out
// (their names give line style 5).
void ReadLineTypeEntry(Conversion& run) {
  ModernTables& t = Modern(run);
  t.Pattern = LineTypePattern{};
  Groups g(kLineTypeFields);
  ReadDefinitionGroups(run, g, Error::IncorrectGroup);
  const std::string_view name = g.text.View();
  int16_t& slot = SlotOf(t.LineTypeSlots.get(), kLineTypeSlots, t.LineTypes.get(), name);
  if (slot != 0 || t.LineTypeCount >= kMaxLineTypes) return;
  ModernLineType& e = t.LineTypes[static_cast<std::size_t>(t.LineTypeCount)];
  SetName(e, name);
  e.LineStyle = PatternLineStyle(t.Pattern);
  slot = static_cast<int16_t>(++t.LineTypeCount);
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

int16_t PatternLineStyle(const LineTypePattern& p) {
  if (p.Dashes == 0 && p.Dots == 0) return kContinuous;
  if (p.Dots == 0) return 4;
  if (p.Dashes == 0 || p.Dots == 1) return 6;
  return 8;
}

ModernTables& Modern(Conversion& run) {
  if (!run.modern) PrepareModernTables(run);
  return *run.modern;
}

void PrepareModernTables(Conversion& run) {
  if (!run.modern) {
    run.modern = std::unique_ptr<ModernTables, void (*)(ModernTables*)>(new ModernTables,
                                                                        DestroyModernTables);
    ModernTables& t = *run.modern;
    t.Layers.reset(new ModernLayer[kMaxModernLayers]);
    t.LayerSlots = std::make_unique<int16_t[]>(kLayerSlots);
    t.LineTypes.reset(new ModernLineType[kMaxLineTypes]);
    t.LineTypeSlots = std::make_unique<int16_t[]>(kLineTypeSlots);
  }
  ModernTables& t = *run.modern;
  std::memset(t.LayerSlots.get(), 0, sizeof(int16_t) * kLayerSlots);
  std::memset(t.LineTypeSlots.get(), 0, sizeof(int16_t) * kLineTypeSlots);
  t.LayerCount = 0;
  t.LineTypeCount = 0;
  int16_t index = 0;
  AddLayer(t, DefaultLayer("0"), &index);
  t.ByBlock = ModernByBlock{};
  t.Placement = Placement3{};
  t.Pattern = LineTypePattern{};
}

int16_t FindModernLayer(Conversion& run, std::string_view name) {
  ModernTables& t = Modern(run);
  int16_t index = 0;
  if (!AddLayer(t, DefaultLayer(name), &index)) return 0;
  return index;
}

const ModernLayer& ModernLayerAt(const Conversion& run, int16_t index) {
  const ModernTables& t = *run.modern;
  return t.Layers[index >= 0 && index < t.LayerCount ? static_cast<std::size_t>(index) : 0];
}

int16_t ModernLineStyle(const Conversion& run, std::string_view name) {
  for (const LineTypeName& entry : LineTypeTable)
    if (SameName(entry.Name, name)) return entry.LineStyle;
  const ModernTables& t = *run.modern;
  uint32_t i = NameHash(name) & static_cast<uint32_t>(kLineTypeSlots - 1);
  for (int16_t slot; (slot = t.LineTypeSlots[i]) != 0; i = (i + 1) & (kLineTypeSlots - 1)) {
    const ModernLineType& e = t.LineTypes[static_cast<std::size_t>(slot - 1)];
    if (SameName({e.Name, e.NameLength}, name)) return e.LineStyle;
  }
  return 5;
}

}  // namespace dz

namespace dz {

void ReadModernHeader(Conversion& run) {
  GroupReader& r = run.reader;
  DrawingState& d = run.drawing;
  HeaderVar var = HeaderVar::None;
  ReadGroup(run);
  for (;;) {
    if (r.GroupCode == 0) {
      LookupKeyword(run);
      if (r.KeywordIndex != KwENDSEC) ReportError(run, Error::IncorrectGroup, GroupLines(run));
      ReadGroup(run);
      // A variable after the ENDSEC still belongs to the section.
      if (r.GroupCode != 9) break;
      continue;
    }
    if (r.GroupCode == 9)
      var = FindHeaderVar({r.GroupValue, static_cast<std::size_t>(r.GroupValueLength)});
    else
      TakeHeaderValue(run, var);
    ReadGroup(run);
  }
  LookupKeyword(run);
  d.Codec = MakeTextCodec(d.AcadVer, d.CodePage);
  SetDrawingUnits(run);
}

void ReadModernTables(Conversion& run) {
  GroupReader& r = run.reader;
  for (;;) {
    ReadGroup(run);
    LookupKeyword(run);
    if (r.GroupCode != 0) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    if (r.KeywordIndex == KwENDSEC) return;
    if (r.KeywordIndex != KwTABLE) ReportError(run, Error::IncorrectGroup, GroupLines(run));
    Groups g(kTableFields);
    ReadDefinitionGroups(run, g, Error::IncorrectGroup);
    const std::string_view name = g.text.View();
    if (name == "LAYER") {
      ReadEntries(run, KwLAYER, [&run] { ReadLayerEntry(run); });
    } else if (name == "LTYPE") {
      ReadEntries(run, KwLTYPE, [&run] { ReadLineTypeEntry(run); });
    } else {
      while (r.GroupCode != 0 || r.KeywordIndex != KwENDTAB) {
        ReadGroup(run);
        LookupKeyword(run);
      }
    }
  }
}

}  // namespace dz
