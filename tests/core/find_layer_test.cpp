// FindLayer against a plain search of the layer table, for names that share
// their start, their end or their length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/dispatch.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

TEST(FindLayer, FirstEqualNameOrLayerZero) {
  const std::vector<std::string> names = {"0",
                                          "LAYER-1",
                                          "LAYER-12",
                                          "LAYER-2",
                                          "AYER-1",
                                          "L",
                                          "LA",
                                          "",
                                          "LAYER-1",
                                          "layer-1",
                                          std::string(31, 'X'),
                                          std::string(30, 'X') + "Y",
                                          "\xAE",
                                          "0 "};
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  LayerTable& t = run.layers;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::memset(t.Entries[i].Name, 0, sizeof t.Entries[i].Name);
    std::memcpy(t.Entries[i].Name, names[i].data(), names[i].size());
  }
  t.LayerCount = static_cast<int16_t>(names.size());

  std::vector<std::string> probes = names;
  for (const char* p : {"LAYER-", "LAYER-3", "LAYER-11", "AYER-12", "X", "1", "00", "LAYER-21"})
    probes.push_back(p);
  probes.push_back(std::string(32, 'X'));  // longer than any name may be
  probes.push_back(std::string(31, 'Y'));
  for (const std::string& probe : probes) {
    int expected = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == probe) {
        expected = static_cast<int>(i);
        break;
      }
    }
    // Whatever the value buffer held before must not matter.
    std::memset(run.reader.GroupValue, 'X', sizeof run.reader.GroupValue);
    std::memcpy(run.reader.GroupValue, probe.c_str(), probe.size() + 1);
    run.reader.GroupValueLength = static_cast<int16_t>(probe.size());
    EXPECT_EQ(FindLayer(run), expected) << "'" << probe << "'";
  }
}

}  // namespace
}  // namespace dz::test
