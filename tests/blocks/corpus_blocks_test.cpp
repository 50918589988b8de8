// The real drawings of the corpus: whatever the outcome, a conversion leaves
// no block file and no open file behind, a success is a well-formed ZRG file
// and a failure one numbered message. Drawings with blocks are checked for
// their outcome.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "support/blocks_support.h"

namespace dz::test {
namespace {

std::vector<std::string> CorpusFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::size_t n = std::strlen(e->d_name);
      if (n > 4 && std::strcmp(e->d_name + n - 4, ".dxf") == 0) names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsNumberedMessage(const std::string& m) {
  return m.rfind("Error ", 0) == 0;
}

TEST(CorpusBlocks, EveryR12DrawingEndsClean) {
  const std::string dir = std::string(DZ_CORPUS_DIR) + "/r12";
  const std::vector<std::string> files = CorpusFiles(dir);
  ASSERT_FALSE(files.empty()) << "no corpus drawings in " << dir;

  // Drawings with blocks whose outcome is known: "" for a success, otherwise
  // the last message.
  const std::map<std::string, std::string> expected = {
      {"gdal__block-basepoint.dxf", ""},
      {"gdal__block-hidden-entities.dxf", ""},
      {"libredwg__r10_tmp_line.dxf", ""},
      {"libredwg__r2.10_block.dxf", ""},
      {"gdal__insert-recursive-pair.dxf", "Error 23:\nBlock nesting depth too great\nin line 20"},
      {"dime__bug04_block_insert.dxf", "Error 18:\nIncomplete block definition\nin lines 5-8"},
  };

  for (const std::string& name : files) {
    const int fdsBefore = OpenDescriptorCount();
    ScratchDir scratch;
    RunResult r = Convert(ReadFile(dir + "/" + name), {.dir = &scratch});
    EXPECT_TRUE(r.leftOver.empty()) << name;
    EXPECT_EQ(r.openFilesAfter, fdsBefore) << name;
    if (r.ok) {
      EXPECT_TRUE(r.messages.empty()) << name;
      ASSERT_GE(r.zrg.size(), 796u) << name;
      std::size_t total = 796;
      for (const std::string& record : Records(r.zrg)) total += record.size();
      EXPECT_EQ(total, r.zrg.size()) << name;
    } else {
      EXPECT_TRUE(r.zrg.empty()) << name;
      ASSERT_FALSE(r.messages.empty()) << name;
      EXPECT_TRUE(IsNumberedMessage(r.messages.back())) << name;
      EXPECT_LE(r.messages.size(), 2u) << name;
      if (r.messages.size() == 2) {
        EXPECT_EQ(r.messages[0].rfind("Error in entities of block\n'", 0), 0u) << name;
      }
    }
    auto known = expected.find(name);
    if (known != expected.end()) {
      EXPECT_EQ(r.ok, known->second.empty()) << name;
      if (!r.ok) {
        EXPECT_EQ(r.messages.back(), known->second) << name;
      }
    }
  }
}

}  // namespace
}  // namespace dz::test
