// ZRG file reader: splits a ZRG file's bytes into its header and its object
// records, and checks that they are laid out the way the converter writes
// them. Used by the zrg inspector and by the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zrg/format.h"

namespace dz {

struct ZrgHeader {
  std::string Magic;  // each text up to its terminator (or the whole field)
  uint32_t FileLength = 0;
  uint16_t HeaderSize = 0;
  std::string DrawingName, TextField2, CreatorText, TextField4, TextField5;
  std::string DateText1, DateText2, ProgramText;
  uint16_t HeaderWord = 0;
  double HeaderValue1 = 0.0, HeaderValue2 = 0.0, HeaderValue3 = 0.0;
  uint32_t ObjectCount = 0;
  std::array<double, 4> HeaderBox{};
};

struct ZrgEntry {
  std::size_t Offset = 0;  // in the file
  uint8_t EntryKind = 0;
  uint8_t EntryFlags = 0;
  std::array<uint8_t, 16> Payload{};
  double X = 0.0, Y = 0.0;  // the payload as two doubles (points and params)
  std::string Text;         // the payload as text, up to the first zero byte (text entries)
};

struct ZrgRecord {
  std::size_t Offset = 0;  // in the file
  uint32_t RecordLength = 0;
  uint16_t HeaderLength = 0;
  std::array<double, 4> RecordBox{};
  uint16_t ObjectKind = 0;
  uint16_t LayerIndex = 0;
  uint32_t ObjectNumber = 0;
  uint32_t Color1 = 0, Color2 = 0, Color3 = 0;
  uint16_t OutlineMode = 0;
  uint16_t FillMode = 0;
  uint16_t RecordReserved3 = 0;
  uint16_t LineType = 0;
  uint16_t LineWidth = 0;
  std::array<uint8_t, 90> HeaderBytes{};  // the record header as stored
  // The entries that lie inside the file, of a record too long for any
  // kind only the first ones (EntryCount counts them all).
  std::vector<ZrgEntry> Entries;
  std::size_t EntryCount = 0;
};

// One thing wrong with a file. Record is the record's index (from 0), or -1
// for the file as a whole and its header; Offset is the byte it concerns.
// Fault: the bytes cannot be drawn as the format means them (a record cut
// short, entries that do not fit the kind, a coordinate that is no number);
// the others only differ from what the converter writes.
struct ZrgViolation {
  int Record = -1;
  std::size_t Offset = 0;
  std::string Text;
  bool Fault = false;
};

// "header at offset 24: ..." or "record 3 at offset 1048: ...".
std::string FormatViolation(const ZrgViolation& v);

struct ZrgFile {
  std::size_t Size = 0;    // bytes given
  bool HasHeader = false;  // all 796 header bytes are there
  ZrgHeader Header;        // valid when HasHeader
  std::vector<ZrgRecord> Records;
  // What kept the bytes from being read as a sequence of whole records
  // (a short file, a record length that cannot be right). Empty for a file
  // that reads cleanly; CheckZrg reports these and more.
  std::vector<ZrgViolation> Problems;
};

// Reads the header and the records; never looks past the end of bytes.
ZrgFile ParseZrg(std::span<const uint8_t> bytes);

// Every structural fault of the file: length, header fields, record layout,
// entry kinds and flags, colours, modes and object numbering. Empty for a
// file as the converter writes it.
std::vector<ZrgViolation> CheckZrg(std::span<const uint8_t> bytes);

// Names used in messages and dumps: "line", "ellipse", ... ("unknown" for
// an unknown kind); "point", "params", "text" ("kind 0x20" for another).
std::string ObjectKindName(uint16_t kind);
std::string EntryKindName(uint8_t kind);

// The text of a text record: its text entries joined.
std::string RecordText(const ZrgRecord& record);

// Reads a whole regular file of at most 4 GiB; false with a message naming
// the reason when it cannot.
bool ReadZrgFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace dz
