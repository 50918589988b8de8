// Drawing units: the $INSUNITS code of a modern drawing, or the unit named by
// the --units option, as the factor that turns a DXF length into ZRG units.
// ZRG units are those of every R12 drawing: 25.3995 per DXF inch, so an inch
// keeps exactly that factor and every other unit is scaled from it (a
// millimetre is 25.3995 / 25.4).
//
// | code | --units name | also accepted                       | one unit           |
// |------|--------------|-------------------------------------|--------------------|
// |  0   | (none)       |                                     | an inch (unitless) |
// |  1   | in           | inch, inches                        | 1 in               |
// |  2   | ft           | foot, feet                          | 12 in              |
// |  3   | mi           | mile, miles                         | 63 360 in          |
// |  4   | mm           | millimetre(s), millimeter(s)        | 1 mm               |
// |  5   | cm           | centimetre(s), centimeter(s)        | 10 mm              |
// |  6   | m            | metre(s), meter(s)                  | 1 000 mm           |
// |  7   | km           | kilometre(s), kilometer(s)          | 10^6 mm            |
// |  8   | uin          | microinch, microinches              | 10^-6 in           |
// |  9   | mil          | mils, thou                          | 10^-3 in           |
// | 10   | yd           | yard, yards                         | 36 in              |
// | 11   | angstrom     | angstroms                           | 10^-7 mm           |
// | 12   | nm           | nanometre(s), nanometer(s)          | 10^-6 mm           |
// | 13   | um           | micron(s), micrometre(s), micrometer(s) | 10^-3 mm       |
// | 14   | dm           | decimetre(s), decimeter(s)          | 100 mm             |
// | 15   | dam          | decametre(s), decameter(s)          | 10^4 mm            |
// | 16   | hm           | hectometre(s), hectometer(s)        | 10^5 mm            |
// | 17   | Gm           | gigametre(s), gigameter(s)          | 10^12 mm           |
// | 18   | au           | astronomical-unit(s)                | 149 597 870 700 m  |
// | 19   | ly           | light-year(s)                       | 9 460 730 472 580 800 m |
// | 20   | pc           | parsec(s)                           | 648 000 / pi au    |
// | 21   | us-ft        | survey-foot, survey-feet            | 1 200 / 3 937 m    |
// | 22   | us-in        | survey-inch, survey-inches          | 100 / 3 937 m      |
// | 23   | us-yd        | survey-yard, survey-yards           | 3 600 / 3 937 m    |
// | 24   | us-mi        | survey-mile, survey-miles           | 6 336 000 / 3 937 m |
//
// Names are compared without regard to ASCII case; the codes 0 to 24
// themselves are accepted as names too.
#pragma once

#include <optional>
#include <string_view>

namespace dz {

inline constexpr int kMaxInsunits = 24;  // the highest $INSUNITS code

// ZRG units per DXF unit for an $INSUNITS code; nullopt for a code outside 0 to 24.
std::optional<double> InsunitsFactor(int code);

// The $INSUNITS code of a --units name (see the table); nullopt if unknown.
std::optional<int> ParseUnitName(std::string_view name);

// The --units name of a code, for reports: "mm"; "unitless" for 0, empty outside 0 to 24.
std::string_view UnitName(int code);

}  // namespace dz
