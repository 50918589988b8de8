// Drawing units as factors into ZRG units, and the names of the --units option.
#include "core/units.h"

#include <charconv>

#include "core/limits.h"
#include "geom/angles.h"

namespace dz {

namespace {

constexpr double kPerInch = kUnitFactor;
constexpr double kPerMillimetre = kUnitFactor / 25.4;
constexpr double kAstronomicalUnitMm = 149597870700e3;

struct Unit {
  std::string_view Name;
  double Base;    // kPerInch or kPerMillimetre
  double Amount;  // inches or millimetres in one unit
};

// Indexed by the $INSUNITS code.
constexpr Unit kUnits[kMaxInsunits + 1] = {
    {"unitless", kPerInch, 1},
    {"in", kPerInch, 1},
    {"ft", kPerInch, 12},
    {"mi", kPerInch, 63360},
    {"mm", kPerMillimetre, 1},
    {"cm", kPerMillimetre, 10},
    {"m", kPerMillimetre, 1e3},
    {"km", kPerMillimetre, 1e6},
    {"uin", kPerInch, 1e-6},
    {"mil", kPerInch, 1e-3},
    {"yd", kPerInch, 36},
    {"angstrom", kPerMillimetre, 1e-7},
    {"nm", kPerMillimetre, 1e-6},
    {"um", kPerMillimetre, 1e-3},
    {"dm", kPerMillimetre, 100},
    {"dam", kPerMillimetre, 1e4},
    {"hm", kPerMillimetre, 1e5},
    {"Gm", kPerMillimetre, 1e12},
    {"au", kPerMillimetre, kAstronomicalUnitMm},
    {"ly", kPerMillimetre, 9460730472580800e3},  // c times the Julian year
    {"pc", kPerMillimetre, 648000 / kPi* kAstronomicalUnitMm},
    {"us-ft", kPerMillimetre, 1200e3 / 3937},
    {"us-in", kPerMillimetre, 100e3 / 3937},
    {"us-yd", kPerMillimetre, 3600e3 / 3937},
    {"us-mi", kPerMillimetre, 6336000e3 / 3937},
};

struct Alias {
  std::string_view Name;  // lower case
  int Code;
};

constexpr Alias kAliases[] = {
    {"inch", 1},
    {"inches", 1},
    {"foot", 2},
    {"feet", 2},
    {"mile", 3},
    {"miles", 3},
    {"millimetre", 4},
    {"millimetres", 4},
    {"millimeter", 4},
    {"millimeters", 4},
    {"centimetre", 5},
    {"centimetres", 5},
    {"centimeter", 5},
    {"centimeters", 5},
    {"metre", 6},
    {"metres", 6},
    {"meter", 6},
    {"meters", 6},
    {"kilometre", 7},
    {"kilometres", 7},
    {"kilometer", 7},
    {"kilometers", 7},
    {"microinch", 8},
    {"microinches", 8},
    {"mils", 9},
    {"thou", 9},
    {"yard", 10},
    {"yards", 10},
    {"angstroms", 11},
    {"nanometre", 12},
    {"nanometres", 12},
    {"nanometer", 12},
    {"nanometers", 12},
    {"micron", 13},
    {"microns", 13},
    {"micrometre", 13},
    {"micrometres", 13},
    {"micrometer", 13},
    {"micrometers", 13},
    {"decimetre", 14},
    {"decimetres", 14},
    {"decimeter", 14},
    {"decimeters", 14},
    {"decametre", 15},
    {"decametres", 15},
    {"decameter", 15},
    {"decameters", 15},
    {"hectometre", 16},
    {"hectometres", 16},
    {"hectometer", 16},
    {"hectometers", 16},
    {"gigametre", 17},
    {"gigametres", 17},
    {"gigameter", 17},
    {"gigameters", 17},
    {"astronomical-unit", 18},
    {"astronomical-units", 18},
    {"light-year", 19},
    {"light-years", 19},
    {"parsec", 20},
    {"parsecs", 20},
    {"survey-foot", 21},
    {"survey-feet", 21},
    {"survey-inch", 22},
    {"survey-inches", 22},
    {"survey-yard", 23},
    {"survey-yards", 23},
    {"survey-mile", 24},
    {"survey-miles", 24},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<double> InsunitsFactor(int code) {
  if (code < 0 || code > kMaxInsunits) return std::nullopt;
  const Unit& u = kUnits[code];
  return u.Base * u.Amount;
}

std::optional<int> ParseUnitName(std::string_view name) {
  int code = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), code);
  if (ec == std::errc() && end == name.data() + name.size() && !name.empty() && name[0] != '-')
    return code <= kMaxInsunits ? std::optional<int>(code) : std::nullopt;
  for (int c = 1; c <= kMaxInsunits; ++c)
    if (EqualsIgnoringCase(name, kUnits[c].Name)) return c;
  for (const Alias& a : kAliases)
    if (EqualsIgnoringCase(name, a.Name)) return a.Code;
  return std::nullopt;
}

std::string_view UnitName(int code) {
  if (code < 0 || code > kMaxInsunits) return {};
  return kUnits[code].Name;
}

}  // namespace dz
