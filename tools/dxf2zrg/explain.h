// The command line's own lines after a message: each starts with
// "dxf2zrg: ", at most one follows a numbered message, and names are shown
// with their control characters escaped so that no name can steer the
// terminal.
#pragma once

#include <string>
#include <vector>

namespace dz {

inline constexpr const char* kLinePrefix = "dxf2zrg: ";

// text with every control character written as \xHH.
std::string Escaped(const std::string& text);

// What the first bytes of the drawing at path show, when they explain why
// it did not convert: "this is a binary DXF file", "the file starts with a
// UTF-8 byte order mark", "the file is UTF-16 (little-endian) text"; empty
// for text (or a file that cannot be read).
std::string InputKindReason(const std::string& path);

// Gives the last of the messages of a failed run the reason from the
// drawing's first bytes when it is a numbered message about the drawing's
// content without a reason yet. reasons: one per message, empty for none.
void ExplainFailure(const std::vector<std::string>& messages, std::vector<std::string>& reasons,
                    const std::string& source);

// The messages as the command line prints them: each on its lines, its
// reason (if any) on the line after it.
std::string MessagesWithReasons(const std::vector<std::string>& messages,
                                const std::vector<std::string>& reasons);

}  // namespace dz
