// Text and JSON dumps of a ZRG file.
#include "tools/zrg/dump.h"

#include <cinttypes>

#include "zrg/records.h"

namespace dz {
namespace {

// Characters of the bytes 0x80-0x9F in the Windows ANSI code page; 0 where
// the code page has none.
constexpr uint16_t kAnsi80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void PutUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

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

void DumpRecord(const ZrgRecord& r, std::size_t index, std::FILE* out) {
  std::fprintf(out, "record %zu at offset %zu: %s (kind %u), RecordLength %" PRIu32 ", %zu %s\n",
               index, r.Offset, ObjectKindName(r.ObjectKind).c_str(), r.ObjectKind, r.RecordLength,
               r.Entries.size(), r.Entries.size() == 1 ? "entry" : "entries");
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
  if (r.ObjectKind == KindText) std::fprintf(out, "  text %s\n", Quoted(RecordText(r)).c_str());
}

}  // namespace

std::string AnsiToUtf8(const std::string& text, bool escape) {
  std::string out;
  for (char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    unsigned c = b;
    if (b >= 0x80 && b < 0xA0) c = kAnsi80[b - 0x80] ? kAnsi80[b - 0x80] : (escape ? 0 : b);
    const bool control = b < 0x20 || b == 0x7F || c == 0;
    if (escape && control) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else if (escape && (b == '"' || b == '\\')) {
      out += '\\';
      out += static_cast<char>(b);
    } else {
      PutUtf8(out, c);
    }
  }
  return out;
}

std::string FormatDouble(double v) {
  char text[80];
  std::snprintf(text, sizeof text, "%.9g [%.17g]", v, v);
  return text;
}

void DumpText(const ZrgFile& file, std::FILE* out) {
  std::fprintf(out, "ZRG file, %zu bytes, %zu %s\n", file.Size, file.Records.size(),
               file.Records.size() == 1 ? "record" : "records");
  if (file.HasHeader) {
    const ZrgHeader& h = file.Header;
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
  for (std::size_t i = 0; i < file.Records.size(); ++i) DumpRecord(file.Records[i], i, out);
}

nlohmann::json DumpJson(const ZrgFile& file) {
  using nlohmann::json;
  json doc;
  doc["size"] = file.Size;
  if (file.HasHeader) {
    const ZrgHeader& h = file.Header;
    doc["header"] = {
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
        {"HeaderValue1", h.HeaderValue1},
        {"HeaderValue2", h.HeaderValue2},
        {"HeaderValue3", h.HeaderValue3},
        {"ObjectCount", h.ObjectCount},
        {"HeaderBox", h.HeaderBox},
    };
  } else {
    doc["header"] = nullptr;
  }
  json records = json::array();
  for (std::size_t i = 0; i < file.Records.size(); ++i) {
    const ZrgRecord& r = file.Records[i];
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
        entry["x"] = e.X;
        entry["y"] = e.Y;
      } else {
        entry["bytes"] = Hex(e.Payload.data(), e.Payload.size());
      }
      entries.push_back(std::move(entry));
    }
    json record = {{"index", i},
                   {"offset", r.Offset},
                   {"RecordLength", r.RecordLength},
                   {"HeaderLength", r.HeaderLength},
                   {"RecordBox", r.RecordBox},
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
                   {"entries", std::move(entries)}};
    if (r.ObjectKind == KindText) record["text"] = AnsiToUtf8(RecordText(r), false);
    records.push_back(std::move(record));
  }
  doc["records"] = std::move(records);
  json problems = json::array();
  for (const ZrgViolation& v : file.Problems) problems.push_back(FormatViolation(v));
  doc["problems"] = std::move(problems);
  return doc;
}

}  // namespace dz
