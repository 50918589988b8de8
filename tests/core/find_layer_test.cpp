// FindLayer against a plain search of the layer table, for names that share
// their start, their end or their length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/dispatch.h"
#include "core/layers.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

// The index of the first entry named probe, or 0.
int PlainSearch(const std::vector<std::string>& names, const std::string& probe) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == probe) return static_cast<int>(i);
  return 0;
}

TEST(FindLayer, FirstEqualNameOrLayerZero) {
  const std::vector<std::string> mixed = {"0",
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
  // A full table: every slot chain of the look-up long, names repeated.
  const std::vector<std::string> full = [] {
    std::vector<std::string> n = {"0"};
    for (int i = 1; i < kMaxLayers; ++i)
      n.push_back(i % 17 == 0 ? n[static_cast<std::size_t>(i / 2)]
                              : std::string("L").append(std::to_string(i)));
    return n;
  }();

  for (const std::vector<std::string>* names : {&mixed, &full}) {
    RecordingHooks hooks;
    Conversion run(hooks, SystemFiles());
    LayerTable& t = run.layers;
    for (std::size_t i = 0; i < names->size(); ++i) {
      std::memset(t.Entries[i].Name, 0, sizeof t.Entries[i].Name);
      std::memcpy(t.Entries[i].Name, (*names)[i].data(), (*names)[i].size());
    }
    t.LayerCount = static_cast<int16_t>(names->size());
    IndexLayerNames(t);

    std::vector<std::string> probes = *names;
    for (const char* p : {"LAYER-", "LAYER-3", "LAYER-11", "AYER-12", "X", "1", "00", "LAYER-21",
                          "L0", "L256", "L1000"})
      probes.push_back(p);
    probes.push_back(std::string(32, 'X'));  // longer than any name may be
    probes.push_back(std::string(31, 'Y'));
    for (const std::string& probe : probes) {
      // Whatever the value buffer held before must not matter.
      std::memset(run.reader.GroupValue, 'X', sizeof run.reader.GroupValue);
      std::memcpy(run.reader.GroupValue, probe.c_str(), probe.size() + 1);
      run.reader.GroupValueLength = static_cast<int16_t>(probe.size());
      EXPECT_EQ(FindLayer(run), PlainSearch(*names, probe)) << "'" << probe << "'";
    }
  }
}

}  // namespace
}  // namespace dz::test
