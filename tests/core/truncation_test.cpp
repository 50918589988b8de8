// Truncated drawings: every prefix of real and hand-made drawings converts to
// a success or to one numbered error (mostly an unexpected end), and leaves no
// file and no open handle behind.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/memfs_support.h"

namespace dz::test {
namespace {

// Drawings of the corpus: small ones are cut after every byte, larger ones
// after every line.
const char* const kCorpusFiles[] = {
    "ezdxf__minimal_ac1009.dxf",
    "assimp__points.dxf",
    "ezdxf__r12_trash_beyond_eof.dxf",
    "gdal__entities_only.dxf",
    "gdal__circle.dxf",
    "dime__bug03_lines.dxf",
    "dxf-parser__blocks2.dxf",
    "gdal__solid.dxf",
    "dxf-parser__arc1.dxf",
    "dime__bug01_polyline.dxf",
    "dime__bug04_block_insert.dxf",
    "assimp__line_test.dxf",
    "gdal__text-block-transform.dxf",
    "gdal__insert-recursive-pair.dxf",
    "gdal__block-basepoint.dxf",
    "gdal__attrib.dxf",
    "gdal__block-insert-order.dxf",
    "gdal__frozen-off.dxf",
};

constexpr std::size_t kByteByByteUpTo = 2048;

std::string Fixture(const std::string& kind) {
  if (kind == "layers") {
    return Dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"},   {0, "ENDSEC"},
                {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"},    {2, "LAYER"},    {70, "1"},
                {0, "LAYER"},   {2, "WALLS"},  {70, "0"},       {62, "3"},       {6, "DASHED"},
                {0, "ENDTAB"},  {0, "ENDSEC"}, {0, "SECTION"},  {2, "ENTITIES"}, {0, "LINE"},
                {8, "WALLS"},   {10, "0"},     {20, "0"},       {11, "1"},       {21, "1"},
                {0, "POINT"},   {8, "0"},      {10, "2"},       {20, "2"},       {0, "ENDSEC"},
                {0, "EOF"}});
  }
  // Blocks, an insert array, CR LF line ends and a comment.
  std::string dxf = Dxf({{999, "made by hand"},
                         {0, "SECTION"},
                         {2, "BLOCKS"},
                         {0, "BLOCK"},
                         {8, "0"},
                         {2, "DOOR"},
                         {70, "0"},
                         {10, "0"},
                         {20, "0"},
                         {0, "LINE"},
                         {8, "0"},
                         {10, "0"},
                         {20, "0"},
                         {11, "1"},
                         {21, "1"},
                         {0, "CIRCLE"},
                         {8, "0"},
                         {10, "0"},
                         {20, "0"},
                         {40, "1"},
                         {0, "ENDBLK"},
                         {0, "ENDSEC"},
                         {0, "SECTION"},
                         {2, "ENTITIES"},
                         {0, "INSERT"},
                         {8, "0"},
                         {2, "DOOR"},
                         {10, "1"},
                         {20, "1"},
                         {70, "2"},
                         {71, "2"},
                         {44, "3"},
                         {45, "3"},
                         {0, "ENDSEC"},
                         {0, "EOF"}});
  std::string crlf;
  for (char c : dxf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

// Where to cut: after every byte, or after every line break.
std::vector<std::size_t> CutPoints(const std::string& bytes) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.size() <= kByteByByteUpTo || bytes[i] == '\n') cuts.push_back(i + 1);
  }
  cuts.insert(cuts.begin(), 0);
  return cuts;
}

void SweepPrefixes(const std::string& name, const std::string& bytes) {
  std::map<int, int> outcomes;  // error number (0: success) -> prefixes
  for (std::size_t cut : CutPoints(bytes)) {
    const std::string prefix = bytes.substr(0, cut);
    MemFiles files;
    files.Put(kMemSource, prefix);
    const RunResult r = Convert(files);
    const std::string what = name + " cut after " + std::to_string(cut) + " bytes";
    ASSERT_TRUE(r.leftOver.empty()) << what << ": " << r.leftOver.front();
    ASSERT_EQ(r.openHandles, 0) << what;
    ASSERT_EQ(files.Get(kMemSource), prefix) << what;
    if (r.ok) {
      ASSERT_TRUE(r.messages.empty()) << what;
      ASSERT_TRUE(r.targetExists) << what;
      ASSERT_EQ(U32At(r.zrg, 24), r.zrg.size()) << what;
      ++outcomes[0];
    } else {
      ASSERT_TRUE(IsOneNumberedError(r.messages))
          << what << ": " << (r.messages.empty() ? "no message" : r.messages.back());
      ASSERT_FALSE(r.targetExists) << what;
      ++outcomes[ErrorNumber(r.messages)];
    }
  }
  // A drawing cut inside a line ends unexpectedly.
  EXPECT_GT(outcomes[7], 0) << name;
}

TEST(Truncation, CorpusDrawingsCutAnywhere) {
  for (const char* file : kCorpusFiles) {
    const std::string path = std::string(DZ_CORPUS_DIR) + "/r12/" + file;
    ASSERT_TRUE(FileExists(path)) << "missing corpus drawing " << path;
    SCOPED_TRACE(file);
    SweepPrefixes(file, ReadFile(path));
    if (HasFatalFailure()) return;
  }
}

TEST(Truncation, FixturesCutAfterEveryByte) {
  for (const char* kind : {"layers", "blocks"}) {
    SCOPED_TRACE(kind);
    SweepPrefixes(kind, Fixture(kind));
  }
}

}  // namespace
}  // namespace dz::test
