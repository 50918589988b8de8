// Every fixed size of the converter, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dz {

inline constexpr int kMaxLineLength = 255;       // characters of one DXF line, line break excluded
inline constexpr int kLineBufferSize = 260;      // room for a line, its terminator and one spare byte
inline constexpr int kMaxModernLine = 8191;      // characters of a modern reader's value line
inline constexpr int kValueBufferSize = 8196;    // room for one, its terminator and spare bytes
inline constexpr int kMaxModernLayers = 4096;    // entries of the modern reader's layer table
inline constexpr int kMaxLineTypes = 1024;       // LTYPE entries the modern reader keeps
inline constexpr int kMaxTextLength = 255;       // paths, names and messages
inline constexpr int kTextBufferSize = 256;      // a text of kMaxTextLength and its terminator
inline constexpr int kMaxLayers = 256;           // entries of the layer table, layer "0" included
inline constexpr int kMaxLayerName = 31;         // characters of a layer name
inline constexpr int kMaxBlockDepth = 21;        // nested block expansions
inline constexpr int kInputSlots = kMaxBlockDepth + 1;  // the DXF file and one block file per depth
inline constexpr int kMaxRecordEntries = 2000;   // entries of the record buffer
inline constexpr int kMaxDrawingName = 63;       // characters of the drawing name in the ZRG header
inline constexpr int kKeywordCount = 36;         // entries of the keyword table
inline constexpr int kMaxStringLength = 240;     // characters of a translated TEXT string
inline constexpr int kMaxNativePathLength = 4095;  // a path as the operating system names it
inline constexpr int32_t kMaxInputLines =
    2000000000;  // lines of one drawing (LineCount stays 32-bit)

inline constexpr std::size_t kDefaultBlockMemory = 16 << 20;  // bytes of decoded blocks a run keeps
inline constexpr uint64_t kDefaultCopyLimit = 100000000;      // block copies a run may expand

inline constexpr std::size_t kInputBufferSize = 64 * 1024;   // bytes read from a file at once
inline constexpr std::size_t kOutputBufferSize = 64 * 1024;  // bytes gathered before a write

inline constexpr double kUnitFactor = 25.3995;   // DXF inches to ZRG millimetres
inline constexpr double kMinAngle = -360.0;      // degrees an angle group may give, at least
inline constexpr double kMaxAngle = 720.0;       // and at most

}  // namespace dz
