// Real drawings from the corpus: each one either converts into a file that
// passes the ZRG checker, or fails with one numbered message (preceded by
// the name of the block being expanded, if any). Either way, nothing but
// the target of a successful run is left behind. Prints a table of the
// outcomes.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/zrg_support.h"
#include "zrg/zrg_reader.h"

namespace dz::test {
namespace {

std::vector<std::string> DxfFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dxf") == 0) names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The number of "Error N:\n...", or 0 when the text is not such a message.
int ErrorNumber(const std::string& message) {
  int number = 0;
  int end = 0;
  if (std::sscanf(message.c_str(), "Error %d:%n", &number, &end) != 1 || end == 0) return 0;
  if (message.compare(0, static_cast<std::size_t>(end), "Error " + std::to_string(number) + ":") !=
      0)
    return 0;
  if (message.size() <= static_cast<std::size_t>(end) ||
      message[static_cast<std::size_t>(end)] != '\n')
    return 0;
  return number >= 1 && number <= 23 ? number : 0;
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Converts every DXF file of the folder and checks what each run leaves.
void ConvertFolder(const std::string& folder) {
  const std::string dir = std::string(DZ_CORPUS_DIR) + "/" + folder;
  const std::vector<std::string> names = DxfFiles(dir);
  ASSERT_FALSE(names.empty()) << "no DXF files in " << dir;

  struct Outcome {
    std::string file, text;
  };
  std::vector<Outcome> outcomes;
  std::map<std::string, int> totals;
  for (const std::string& name : names) {
    SCOPED_TRACE(folder + "/" + name);
    const RunResult r = Convert(ReadFile(dir + "/" + name));
    EXPECT_TRUE(r.leftOver.empty()) << "left behind: " << r.leftOver[0];
    std::string text;
    if (r.ok) {
      EXPECT_TRUE(r.messages.empty()) << r.messages[0];
      EXPECT_TRUE(r.targetExists);
      const Bytes bytes = AsBytes(r.zrg);
      const std::vector<ZrgViolation> violations = CheckZrg(bytes);
      for (const ZrgViolation& v : violations) ADD_FAILURE() << FormatViolation(v);
      const std::size_t records = ParseZrg(bytes).Records.size();
      text = "ok, " + std::to_string(records) + (records == 1 ? " record" : " records");
      if (!violations.empty()) text = "FAULT: not valid, " + FormatViolation(violations[0]);
      ++totals[violations.empty() ? "ok" : "fault"];
    } else {
      EXPECT_FALSE(r.targetExists) << "a failed run left its target";
      std::vector<std::string> messages = r.messages;
      std::string block;
      if (messages.size() == 2 && messages[0].rfind("Error in entities of block\n'", 0) == 0 &&
          messages[0].back() == '\'') {
        block = messages[0].substr(28, messages[0].size() - 29);
        messages.erase(messages.begin());
      }
      std::string all;
      for (const std::string& m : r.messages) all.append("[").append(OneLine(m)).append("] ");
      // Every outcome goes into the table, the wrong ones too.
      if (messages.size() != 1) {
        ADD_FAILURE() << messages.size() << " messages: " << all;
        text = "FAULT: " + std::to_string(r.messages.size()) + " messages " + all;
        ++totals["fault"];
      } else {
        const int number = ErrorNumber(messages[0]);
        EXPECT_NE(number, 0) << "not a numbered message: " << all;
        text = OneLine(messages[0]);
        if (!block.empty()) text += " (in block '" + block + "')";
        ++totals[number ? "Error " + std::to_string(number) : "fault"];
      }
    }
    outcomes.push_back({folder + "/" + name, text});
  }

  std::size_t width = 0;
  for (const Outcome& o : outcomes) width = std::max(width, o.file.size());
  std::printf("\n%-*s  outcome\n", static_cast<int>(width), "file");
  for (const Outcome& o : outcomes)
    std::printf("%-*s  %s\n", static_cast<int>(width), o.file.c_str(), o.text.c_str());
  std::string summary;
  for (const auto& [label, count] : totals)
    summary.append(summary.empty() ? "" : ", ")
        .append(label)
        .append(" ")
        .append(std::to_string(count));
  std::printf("%s: %zu files: %s\n\n", folder.c_str(), outcomes.size(), summary.c_str());
  std::fflush(stdout);
}

TEST(Corpus, R12DrawingsConvertOrFailCleanly) {
  ConvertFolder("r12");
}

// Later DXF versions are not what the converter is for; they must still
// end in one of the two clean ways.
TEST(Corpus, ModernDrawingsConvertOrFailCleanly) {
  ConvertFolder("modern");
}

}  // namespace
}  // namespace dz::test
