#include "support/entities_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "convert/convert_file.h"
#include "core/errors.h"
#include "core/group_reader.h"
#include "platform/files/files.h"
#include "zrg/bytes.h"
#include "zrg/format.h"
#include "zrg/records.h"
#include "zrg/zrg_writer.h"

namespace dz::test {

EntryView EntryAt(const std::string& record, int i) {
  const std::size_t at = 90 + 18 * static_cast<std::size_t>(i);
  EntryView e;
  if (record.size() < at + 18) {
    ADD_FAILURE() << "record of " << record.size() << " bytes has no entry " << i;
    return e;
  }
  const ZrgRecord fields = Fields(record);
  const ZrgEntry& read = fields.Entries.at(static_cast<std::size_t>(i));
  e.kind = read.EntryKind;
  e.flags = read.EntryFlags;
  e.x = read.X;
  e.y = read.Y;
  e.payload.assign(read.Payload.begin(), read.Payload.end());
  return e;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char digits[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
    out += digits;
    out += (i % 18 == 17) ? '\n' : ' ';
  }
  return out;
}

std::string FromHex(std::string_view hex) {
  std::string out;
  int high = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

std::string OneRecord(const std::vector<Group>& entityGroups) {
  RunResult r = Convert(EntitiesOnly(entityGroups));
  EXPECT_TRUE(r.ok) << (r.messages.empty() ? "" : r.messages[0]);
  std::vector<std::string> records = Records(r.zrg);
  EXPECT_EQ(records.size(), 1u);
  return records.empty() ? std::string() : records[0];
}

HandlerResult RunHandler(void (*handler)(Conversion&), const std::vector<Group>& entityGroups,
                         const Transform& current) {
  ScratchDir dir;
  const std::string source = dir.File("IN.DXF");
  const std::string target = dir.File("OUT.ZRG");
  std::vector<Group> groups = entityGroups;
  groups.push_back({0, "EOF"});
  WriteFile(source, Dxf(groups));

  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, SystemFiles());
  HandlerResult result;
  if (!SetRunPaths(*run, source.c_str(), target.c_str())) {
    ADD_FAILURE() << "paths too long";
    return result;
  }
  run->paths.InputPath.Assign(source.c_str());
  run->paths.OutputPath.Assign(target.c_str());
  try {
    OpenFiles(*run);
    run->reader.InputHandle = run->reader.DxfHandle;
    WriteHeader(*run);
    run->transform.CurrentTransform = current;
    ReadGroup(*run);
    LookupKeyword(*run);
    handler(*run);
    EXPECT_EQ(run->reader.KeywordIndex, KwEOF) << "the handler must stop at the next entity";
    result.ok = true;
    // The record appended last, as it was gathered for the target: the
    // shapes of points alone never pass through the record buffer's
    // entries.
    const ZrgWriter& w = run->writer;
    EXPECT_EQ(w.FileLength, w.OutputFill) << "nothing is written out before the end";
    const auto* gathered = reinterpret_cast<const char*>(w.OutputBuffer.get());
    for (std::size_t at = kZrgHeaderSize; at + kRecordHeaderSize <= w.OutputFill;) {
      const uint32_t length = GetU32(w.OutputBuffer.get() + at + record_offset::RecordLength);
      if (length < kRecordHeaderSize || at + length > w.OutputFill) {
        ADD_FAILURE() << "a record of " << length << " bytes at " << at;
        break;
      }
      result.record.assign(gathered + at, length);
      at += length;
    }
    CloseFilesQuietly(*run);
  } catch (const RunAborted&) {
    if (!hooks.messages.empty()) result.message = hooks.messages.back();
  }
  return result;
}

}  // namespace dz::test
