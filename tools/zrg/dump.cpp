// Text and JSON dumps of a ZRG file.
#include "tools/zrg/dump.h"

#include <cinttypes>
#include <cmath>

#include "zrg/records.h"

namespace dz {
namespace {

std::string Quoted(const std::string& text) {
  std::string out(1, '"');
  out += AnsiToUtf8(text, true);
  out += '"';
  return out;
}

std::string Hex(const uint8_t* p, std::size_t n) {
  std::string out;
  char byte[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", p[i]);
    out += byte;
  }
  return out;
}

}  // namespace

void DumpRecordText(const ZrgRecord& r, std::size_t index, std::FILE* out) {
  std::fprintf(out, "record %zu at offset %zu: %s (kind %u), RecordLength %" PRIu32 ", %zu %s\n",
               index, r.Offset, ObjectKindName(r.ObjectKind).c_str(), r.ObjectKind, r.RecordLength,
               r.EntryCount, r.EntryCount == 1 ? "entry" : "entries");
  std::fprintf(out, "  HeaderLength %u  LayerIndex %u  ObjectNumber %" PRIu32 "\n", r.HeaderLength,
               r.LayerIndex, r.ObjectNumber);
  if (r.Color1 == r.Color2 && r.Color1 == r.Color3) {
    std::fprintf(out, "  Color 0x%06" PRIx32 " (R %u, G %u, B %u)\n", r.Color1, r.Color1 & 0xFFu,
                 (r.Color1 >> 8) & 0xFFu, (r.Color1 >> 16) & 0xFFu);
  } else {
    std::fprintf(out, "  Color1 0x%06" PRIx32 "  Color2 0x%06" PRIx32 "  Color3 0x%06" PRIx32 "\n",
                 r.Color1, r.Color2, r.Color3);
  }
  std::fprintf(out,
               "  OutlineMode %u  FillMode %u  RecordReserved3 %u  LineType %u  LineWidth %u\n",
               r.OutlineMode, r.FillMode, r.RecordReserved3, r.LineType, r.LineWidth);
  std::fprintf(out, "  RecordBox %s, %s, %s, %s\n", FormatDouble(r.RecordBox[0]).c_str(),
               FormatDouble(r.RecordBox[1]).c_str(), FormatDouble(r.RecordBox[2]).c_str(),
               FormatDouble(r.RecordBox[3]).c_str());
  for (std::size_t i = 0; i < r.Entries.size(); ++i) {
    const ZrgEntry& e = r.Entries[i];
    std::string flags = e.EntryFlags == EntryLast ? " last" : "";
    if (e.EntryFlags != 0 && e.EntryFlags != EntryLast) {
      char text[24];
      std::snprintf(text, sizeof text, " flags 0x%02x", e.EntryFlags);
      flags = text;
    }
    std::fprintf(out, "  entry %zu %s%s", i, EntryKindName(e.EntryKind).c_str(), flags.c_str());
    if (e.EntryKind == EntryText) {
      std::fprintf(out, " %s", Quoted(e.Text).c_str());
      if (e.Payload[15] != 0 || e.Text.size() < 15) {
        // Padding that is not zero shows only in the raw bytes.
        bool padded = e.Payload[15] == 0;
        for (std::size_t k = e.Text.size(); k < 15; ++k) padded = padded && e.Payload[k] == 0;
        if (!padded) std::fprintf(out, " (bytes %s)", Hex(e.Payload.data(), 16).c_str());
      }
      std::fputc('\n', out);
    } else if (e.EntryKind == EntryPoint || e.EntryKind == EntryParams) {
      std::fprintf(out, "  %s, %s\n", FormatDouble(e.X).c_str(), FormatDouble(e.Y).c_str());
    } else {
      std::fprintf(out, " (bytes %s)\n", Hex(e.Payload.data(), 16).c_str());
    }
  }
  if (r.Entries.size() < r.EntryCount)
    std::fprintf(out, "  entries %zu to %zu not shown\n", r.Entries.size(), r.EntryCount - 1);
  if (r.ObjectKind == KindText) std::fprintf(out, "  text %s\n", Quoted(RecordText(r)).c_str());
}

std::string FormatDouble(double v) {
  char text[80];
  std::snprintf(text, sizeof text, "%.9g [%.17g]", v, v);
  return text;
}

void DumpHeaderText(const ZrgStream& stream, std::size_t records, std::FILE* out) {
  std::fprintf(out, "ZRG file, %llu bytes, %zu %s\n",
               static_cast<unsigned long long>(stream.Size()), records,
               records == 1 ? "record" : "records");
  if (stream.HasHeader()) {
    const ZrgHeader& h = stream.Header();
    std::fprintf(out, "header\n");
    std::fprintf(out, "  Magic         %s\n", Quoted(h.Magic).c_str());
    std::fprintf(out, "  FileLength    %" PRIu32 "\n", h.FileLength);
    std::fprintf(out, "  HeaderSize    %u\n", h.HeaderSize);
    std::fprintf(out, "  DrawingName   %s\n", Quoted(h.DrawingName).c_str());
    std::fprintf(out, "  TextField2    %s\n", Quoted(h.TextField2).c_str());
    std::fprintf(out, "  CreatorText   %s\n", Quoted(h.CreatorText).c_str());
    std::fprintf(out, "  TextField4    %s\n", Quoted(h.TextField4).c_str());
    std::fprintf(out, "  TextField5    %s\n", Quoted(h.TextField5).c_str());
    std::fprintf(out, "  DateText1     %s\n", Quoted(h.DateText1).c_str());
    std::fprintf(out, "  DateText2     %s\n", Quoted(h.DateText2).c_str());
    std::fprintf(out, "  ProgramText   %s\n", Quoted(h.ProgramText).c_str());
    std::fprintf(out, "  HeaderWord    %u\n", h.HeaderWord);
    std::fprintf(out, "  HeaderValue1  %s\n", FormatDouble(h.HeaderValue1).c_str());
    std::fprintf(out, "  HeaderValue2  %s\n", FormatDouble(h.HeaderValue2).c_str());
    std::fprintf(out, "  HeaderValue3  %s\n", FormatDouble(h.HeaderValue3).c_str());
    std::fprintf(out, "  ObjectCount   %" PRIu32 "\n", h.ObjectCount);
    std::fprintf(out, "  HeaderBox     %s, %s, %s, %s\n", FormatDouble(h.HeaderBox[0]).c_str(),
                 FormatDouble(h.HeaderBox[1]).c_str(), FormatDouble(h.HeaderBox[2]).c_str(),
                 FormatDouble(h.HeaderBox[3]).c_str());
  }
}

nlohmann::json JsonNumber(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return v;
}

nlohmann::json HeaderJson(const ZrgHeader& h) {
  using nlohmann::json;
  json box = json::array();
  for (double v : h.HeaderBox) box.push_back(JsonNumber(v));
  return {
      {"Magic", AnsiToUtf8(h.Magic, false)},
      {"FileLength", h.FileLength},
      {"HeaderSize", h.HeaderSize},
      {"DrawingName", AnsiToUtf8(h.DrawingName, false)},
      {"TextField2", AnsiToUtf8(h.TextField2, false)},
      {"CreatorText", AnsiToUtf8(h.CreatorText, false)},
      {"TextField4", AnsiToUtf8(h.TextField4, false)},
      {"TextField5", AnsiToUtf8(h.TextField5, false)},
      {"DateText1", AnsiToUtf8(h.DateText1, false)},
      {"DateText2", AnsiToUtf8(h.DateText2, false)},
      {"ProgramText", AnsiToUtf8(h.ProgramText, false)},
      {"HeaderWord", h.HeaderWord},
      {"HeaderValue1", JsonNumber(h.HeaderValue1)},
      {"HeaderValue2", JsonNumber(h.HeaderValue2)},
      {"HeaderValue3", JsonNumber(h.HeaderValue3)},
      {"ObjectCount", h.ObjectCount},
      {"HeaderBox", std::move(box)},
  };
}

nlohmann::json RecordJson(const ZrgRecord& r, std::size_t index) {
  using nlohmann::json;
  json entries = json::array();
  for (const ZrgEntry& e : r.Entries) {
    json entry = {{"offset", e.Offset},
                  {"EntryKind", e.EntryKind},
                  {"kind", EntryKindName(e.EntryKind)},
                  {"EntryFlags", e.EntryFlags}};
    if (e.EntryKind == EntryText) {
      entry["text"] = AnsiToUtf8(e.Text, false);
      entry["bytes"] = Hex(e.Payload.data(), e.Payload.size());
    } else if (e.EntryKind == EntryPoint || e.EntryKind == EntryParams) {
      entry["x"] = JsonNumber(e.X);
      entry["y"] = JsonNumber(e.Y);
    } else {
      entry["bytes"] = Hex(e.Payload.data(), e.Payload.size());
    }
    entries.push_back(std::move(entry));
  }
  json box = json::array();
  for (double v : r.RecordBox) box.push_back(JsonNumber(v));
  json record = {{"index", index},
                 {"offset", r.Offset},
                 {"RecordLength", r.RecordLength},
                 {"HeaderLength", r.HeaderLength},
                 {"RecordBox", std::move(box)},
                 {"ObjectKind", r.ObjectKind},
                 {"kind", ObjectKindName(r.ObjectKind)},
                 {"LayerIndex", r.LayerIndex},
                 {"ObjectNumber", r.ObjectNumber},
                 {"Color1", r.Color1},
                 {"Color2", r.Color2},
                 {"Color3", r.Color3},
                 {"OutlineMode", r.OutlineMode},
                 {"FillMode", r.FillMode},
                 {"RecordReserved3", r.RecordReserved3},
                 {"LineType", r.LineType},
                 {"LineWidth", r.LineWidth},
                 {"entryCount", r.EntryCount},
                 {"entries", std::move(entries)}};
  if (r.ObjectKind == KindText) record["text"] = AnsiToUtf8(RecordText(r), false);
  return record;
}

void PrintJsonIndented(const nlohmann::json& value, int indent, std::FILE* out) {
  const std::string text = value.dump(2);
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  std::string lines = pad;
  lines.reserve(text.size() * 5 / 4);
  for (char c : text) {
    lines += c;
    if (c == '\n') lines += pad;
  }
  std::fwrite(lines.data(), 1, lines.size(), out);
}

}  // namespace dz
