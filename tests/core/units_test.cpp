#include "core/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/limits.h"

namespace dz::test {
namespace {

TEST(Units, InchesKeepTheFactorOfEveryR12Drawing) {
  EXPECT_EQ(InsunitsFactor(0), kUnitFactor);  // unitless
  EXPECT_EQ(InsunitsFactor(1), kUnitFactor);
}

TEST(Units, EveryCodeByItsDefinition) {
  // Millimetres in one unit, from the definitions of the units (international
  // inch 25.4 mm, US survey foot 1200/3937 m, light year c times the Julian
  // year, parsec 648000/pi au); the factor is that times 25.3995 / 25.4.
  const double kMillimetres[kMaxInsunits + 1] = {25.4,
                                                 25.4,
                                                 304.8,
                                                 1609344.0,
                                                 1.0,
                                                 10.0,
                                                 1000.0,
                                                 1e6,
                                                 25.4e-6,
                                                 0.0254,
                                                 914.4,
                                                 1e-7,
                                                 1e-6,
                                                 1e-3,
                                                 100.0,
                                                 1e4,
                                                 1e5,
                                                 1e12,
                                                 1.495978707e14,
                                                 9.4607304725808e18,
                                                 3.0856775814913673e19,
                                                 304.8006096012192,
                                                 25.4000508001016,
                                                 914.4018288036576,
                                                 1609347.2186944373};
  for (int code = 0; code <= kMaxInsunits; ++code) {
    SCOPED_TRACE(code);
    const std::optional<double> factor = InsunitsFactor(code);
    ASSERT_TRUE(factor.has_value());
    const double expected = kMillimetres[code] * kUnitFactor / 25.4;
    EXPECT_NEAR(*factor / expected, 1.0, 1e-12);
  }
  EXPECT_EQ(InsunitsFactor(-1), std::nullopt);
  EXPECT_EQ(InsunitsFactor(kMaxInsunits + 1), std::nullopt);
}

TEST(Units, Names) {
  struct Case {
    std::string_view name;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"in", 1},
      {"inch", 1},
      {"INCHES", 1},
      {"ft", 2},
      {"Feet", 2},
      {"mm", 4},
      {"MM", 4},
      {"millimetre", 4},
      {"millimeters", 4},
      {"cm", 5},
      {"m", 6},
      {"metres", 6},
      {"km", 7},
      {"uin", 8},
      {"mil", 9},
      {"thou", 9},
      {"yd", 10},
      {"angstrom", 11},
      {"nm", 12},
      {"um", 13},
      {"micron", 13},
      {"dm", 14},
      {"dam", 15},
      {"hm", 16},
      {"Gm", 17},
      {"gm", 17},
      {"au", 18},
      {"ly", 19},
      {"light-years", 19},
      {"pc", 20},
      {"us-ft", 21},
      {"survey-foot", 21},
      {"us-in", 22},
      {"us-yd", 23},
      {"us-mi", 24},
      {"4", 4},
      {"0", 0},
      {"24", 24},
      {"25", std::nullopt},
      {"-1", std::nullopt},
      {"+4", std::nullopt},
      {"4mm", std::nullopt},
      {"", std::nullopt},
      {"mms", std::nullopt},
      {"unitless", std::nullopt},
      {" mm", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(ParseUnitName(c.name), c.code);
  }
  for (int code = 1; code <= kMaxInsunits; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ParseUnitName(UnitName(code)), code);
  }
  EXPECT_EQ(UnitName(0), "unitless");
  EXPECT_EQ(UnitName(25), "");
}

}  // namespace
}  // namespace dz::test
