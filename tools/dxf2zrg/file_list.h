// The list of drawings that --files-from hands to one run: the shard of a
// batch that an engine (GNU parallel, a job array) gives to one process.
//
// One entry a line, or with -0 one entry per NUL-terminated name:
//   SOURCE            the target is named after the source: its last
//                     extension ".dxf" (any case) becomes ".ZRG", otherwise
//                     ".ZRG" is appended; it goes into TARGET_DIR when one is
//                     given, else beside the source
//   SOURCE<TAB>TARGET (lines only) the target as named; a relative TARGET is
//                     taken inside TARGET_DIR when one is given
// Empty entries are skipped; a line may end in CR LF. NUL-separated names are
// taken exactly as they are (they may hold tabs and line feeds), so they name
// sources only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dz {

struct ListedDrawing {
  std::string source, target;
};

// The target named after a source: "plans/a.dxf" gives "plans/a.ZRG", or
// "out/a.ZRG" with targetDir "out".
std::string TargetNameFor(const std::string& source, const std::string& targetDir);

// Parses a list's text; false with error set (naming the entry's line or
// number) when an entry is malformed. Nothing is returned from a list with
// a malformed entry, so that a batch never runs half of a broken list.
bool ParseFileList(std::string_view text, bool nulSeparated, const std::string& targetDir,
                   std::vector<ListedDrawing>& drawings, std::string& error);

// Reads the whole list from path ("-": standard input) and parses it.
bool ReadFileList(const std::string& path, bool nulSeparated, const std::string& targetDir,
                  std::vector<ListedDrawing>& drawings, std::string& error);

}  // namespace dz
