// The shell's own texts: the status and dialog texts of the main window, the
// labels of the alert-box buttons, the line counter and the messages about a
// file. Pure text work, no windows.
#pragma once

#include <cstdint>
#include <string>

namespace dz {

// UiMessages, by index.
inline constexpr int kUiMessageCount = 15;
extern const char* const UiMessages[kUiMessageCount];

inline constexpr int kMsgIdle = 0;
inline constexpr int kMsgContinue = 1;
inline constexpr int kMsgConverting = 2;
inline constexpr int kMsgComplete = 3;
inline constexpr int kMsgSelectSourceFile = 4;
inline constexpr int kMsgSourceFileTitle = 5;
inline constexpr int kMsgSelectTargetFile = 6;
inline constexpr int kMsgTargetFileTitle = 7;
inline constexpr int kMsgSelectSourceDir = 8;
inline constexpr int kMsgSourceDirTitle = 9;
inline constexpr int kMsgSelectTargetDir = 10;
inline constexpr int kMsgTargetDirTitle = 11;

// ButtonLabels, by label index 1 to 12; entry 0 is empty (no such button).
inline constexpr int kButtonLabelCount = 13;
extern const char* const ButtonLabels[kButtonLabelCount];

inline constexpr int16_t kLabelOk = 1;
inline constexpr int16_t kLabelCancel = 2;
inline constexpr int16_t kLabelYes = 3;
inline constexpr int16_t kLabelNo = 4;
inline constexpr int16_t kLabelContinue = 6;
inline constexpr int16_t kLabelRetry = 7;
inline constexpr int16_t kLabelIgnore = 8;

// The line counter for n >= 0 with thousands separated by commas
// ("1,234,567", "12,345", "999").
std::string FormatLineCount(int32_t n);

// "Converting \"%s\" to \"%s\"...", cut to the 255 characters a status text
// may have.
std::string ConvertingText(const std::string& source, const std::string& target);
// "Conversion complete.", and how many entities were skipped, if any.
std::string CompleteText(uint64_t skipped);

// What FileMessage shows for one case: the text, the box size, the buttons
// and the default. Cases outside 0 to 8 have valid == false.
struct FileMessageLayout {
  bool valid = false;
  std::string text;
  bool tall = false;
  int16_t button1 = 0, button2 = 0, button3 = 0;
  int16_t defaultButton = 1;
};
FileMessageLayout BuildFileMessage(const std::string& path, int16_t messageCase);

// The time stamp of a file as the info dialog shows it: the date
// "Monday, March 7 1994" and the time "14:05 h".
void FormatFileDate(int64_t timeStamp, std::string& dateText, std::string& timeText);
// The same from a broken-down local time (tm_wday, tm_mon, tm_mday, tm_year,
// tm_hour, tm_min as in struct tm).
void FormatBrokenDownDate(int weekDay, int month, int monthDay, int yearSince1900, int hour,
                          int minute, std::string& dateText, std::string& timeText);

}  // namespace dz
