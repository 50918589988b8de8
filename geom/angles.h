// Angles: π, and degrees to radians by one formula, so that every angle of
// the converter gives the same double wherever it is turned into radians.
#pragma once

namespace dz {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kOneOver180 = 0.005555555555555556;

// Multiplied in this order, π first: (degrees · π) · (1/180).
constexpr double Radians(double degrees) {
  return (degrees * kPi) * kOneOver180;
}

}  // namespace dz
