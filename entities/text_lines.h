// The text records of the modern reader's texts (TEXT, ATTRIB, MTEXT): a line
// of characters becomes one text record per 240 characters, each piece placed
// along the line's baseline.
//
// A line is given by its anchor on the baseline, the fraction of its width
// that lies before the anchor (0 left-aligned, 0.5 centred, 1 right-aligned)
// and its character frame: the linear map of one unit of the character grid
// along the baseline (U) and upwards (V), 20 units being the text height, as
// a TEXT record stores it (before the current transformation).
//
// Width estimate. A ZRG text names no font, so the width of a line is
// estimated from its number of characters: each character is taken as
// kCharacterAdvanceUnits = 12 grid units of U wide, 0.84 times the text height
// times its width factor (U is 1.4 × width factor × height / 20). That is the
// width of an average character of the usual CAD and sans-serif fonts, and
// the width the `zrg` tool's text boxes take. The estimate places centred and
// right-aligned lines, the pieces of a line longer than 240 characters, and
// the length of fitted and aligned TEXT; a left-aligned line of at most 240
// characters does not depend on it.
//
// Characters are encoded into Windows-1252 with the run's Unmappable policy
// (the replaced ones counted in the report); the width counts the encoded
// characters.
#pragma once

#include <cstddef>
#include <span>

#include "core/modern_attributes.h"
#include "geom/transform.h"

namespace dz {

struct Conversion;

inline constexpr double kCharacterAdvanceUnits = 12.0;  // grid units of U per character
// The estimated width of one character in text heights (width factor 1).
inline constexpr double kCharacterAdvance = kCharacterAdvanceUnits * 1.4 / 20.0;

// The number of Windows-1252 characters the text becomes.
std::size_t EncodedLength(const Conversion& run, std::span<const char32_t> text);

// Writes the line's records: its characters in pieces of kMaxStringLength,
// the line placed by anchor, alignment fraction and frame (see above); the
// anchor and the frame are mapped by the current transformation. An empty
// line writes nothing. The attributes give each record's layer, colour, line
// type and width.
void WriteTextLine(Conversion& run, const ResolvedAttributes& attributes, Point anchor,
                   double alignment, const Transform& frame, std::span<const char32_t> text);

// The text record itself: up to kMaxStringLength characters at start (the
// left end of the baseline), in pieces of 15, with the frame's U and V. Both
// are mapped by the current transformation.
void WriteTextRecord(Conversion& run, const ResolvedAttributes& attributes, Point start,
                     const Transform& frame, const char* text, std::size_t length);

}  // namespace dz
