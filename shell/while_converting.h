// The window while a conversion runs. The conversion runs inside the command
// that started it; every so often (by elapsed time, not by lines read) it
// lets the window system serve paint and timer messages, so that the window
// and any box stay drawn and the line counter moves. Input to the windows
// does nothing until the conversion ends: it is dropped, not replayed later.
// Escape, or the "Stop" button of a small box that appears once a
// conversion has run for a moment, stops it.
#pragma once

#include <cstdint>
#include <string>

namespace dz {

struct ShellState;

// How often a running conversion looks at its messages.
inline constexpr std::uint32_t kServeEveryMs = 50;
// How long a conversion runs before the box with "Stop" appears, so that
// short conversions do not flash it.
inline constexpr std::uint32_t kProgressBoxDelayMs = 500;

// The status text after a stopped conversion.
inline constexpr const char* kStatusStopped = "Conversion stopped.";

// Before each conversion of a command; sourceName is shown in the box.
void StartConverting(ShellState& shell, const std::string& sourceName);
// From the conversion's hooks: serves the windows when kServeEveryMs have
// passed since the last time.
void ServeWhileConverting(ShellState& shell);
// Hides the box (an alert box is about to be shown).
void HideProgressBox(ShellState& shell);
// At the end of the command: the box goes, and input that came during the
// conversion is dropped.
void StopConverting(ShellState& shell);

}  // namespace dz
