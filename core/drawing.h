// How a run reads its drawing: the caller's settings (which reader, how
// strict, which unit, what becomes of characters that ZRG text cannot hold)
// and what the run learns about the drawing before and while it reads it
// (its kind of file, its version, its text encoding, its unit and the header
// variables that later entities need).
//
// Which reader reads a drawing:
//   --dxf auto     the modern reader when the HEADER's $ACADVER is AC1012 or
//                  later, the R12 reader for every other drawing (AC1009 and
//                  older, or no $ACADVER)
//   --dxf r12      the R12 reader for every drawing
//   --dxf modern   the modern reader for every drawing
// The decision is made from the first bytes of the drawing before anything
// is read (PeekDrawing), so that the whole drawing is read by one reader.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/binary_dxf.h"
#include "core/limits.h"
#include "core/text_codec.h"

namespace dz {

struct Conversion;

enum class DxfMode : uint8_t { Auto, R12, Modern };

// "auto", "r12" or "modern".
std::string_view DxfModeName(DxfMode mode);

// The caller's settings; they outlive the run, like the record limit.
struct ReadOptions {
  DxfMode Mode = DxfMode::Auto;
  // Modern reader: an entity fault stops the run as it does in R12 reading,
  // instead of skipping the entity.
  bool Strict = false;
  // An $INSUNITS code that replaces the drawing's unit in both readers; -1
  // keeps the drawing's own.
  int UnitsOverride = -1;
  Unmappable UnmappablePolicy = Unmappable::Question;
};

// The $DIM... and $PD... header variables that dimensions, leaders and
// points use, with the defaults of a drawing that does not give them.
struct HeaderVariables {
  double DimScale = 1.0;   // $DIMSCALE
  double DimAsz = 0.18;    // $DIMASZ, drawing units
  double DimTxt = 0.18;    // $DIMTXT
  double DimGap = 0.09;    // $DIMGAP
  double DimExe = 0.18;    // $DIMEXE
  double DimExo = 0.0625;  // $DIMEXO
  double DimTsz = 0.0;     // $DIMTSZ
  int16_t PdMode = 0;      // $PDMODE
  double PdSize = 0.0;     // $PDSIZE
};

inline constexpr int kMaxAcadVerLength = 15;
inline constexpr int kMaxCodePageName = 31;

struct DrawingState {
  // The modern reader reads this run.
  bool Modern = false;
  // What the first bytes show: a binary DXF file, UTF-16 text, a byte order
  // mark.
  InputSignature Signature;
  // $ACADVER as the first bytes of the drawing give it; empty when it has none.
  char AcadVer[kMaxAcadVerLength + 1] = {};
  // $DWGCODEPAGE as the HEADER gives it; empty when it has none.
  char CodePage[kMaxCodePageName + 1] = {};
  TextCodec Codec;
  // $INSUNITS as the HEADER gives it, -1 when it has none; the unit in force
  // (0 to 24) and its factor into ZRG units, by which every length is
  // multiplied as it is read.
  int InsUnits = -1;
  int Units = 0;
  double UnitFactor = kUnitFactor;
  HeaderVariables Header;
};

// Resets the drawing state, reads the first bytes of the drawing without
// consuming them and decides which reader reads it. Called once the drawing
// is open, before its first group is read.
void PeekDrawing(Conversion& run);

// $ACADVER from the first bytes of a drawing (its HEADER before the first
// group of code 0 after it): Found, None (the drawing has none), or More
// when the bytes end before either is certain.
enum class AcadVerScan : uint8_t { Found, None, More };
AcadVerScan FindAcadVer(std::string_view head, char (&out)[kMaxAcadVerLength + 1]);

// Whether a $ACADVER value asks for the modern reader: AC1012 or later.
bool IsModernVersion(std::string_view acadver);

// Sets the unit in force: the caller's --units, else $INSUNITS in the modern
// reader, else inches.
void SetDrawingUnits(Conversion& run);

}  // namespace dz
