// The shell's own texts: status line, dialog titles, button labels, the line
// counter, the messages about a file and the dates of the info dialog.
#include "shell/shell_texts.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace dz {

const char* const UiMessages[kUiMessageCount] = {
    "Press F2 to convert a single file, F3 to convert a complete directory.",
    "\nContinue conversion\nwith next file?",
    "Converting \"%s\" to \"%s\"...",
    "Conversion complete.",
    "Select the DXF file to be converted.",
    "Select source file - DXF",
    "Select the ZRG file to created.",
    "Select target file - ZRG",
    "Select the directory containing the DXF files to be converted.",
    "Select source directory - DXF",
    "Select the directory receiving the created ZRG files.",
    "Select target directory - ZRG",
    "%d,%03d,%03d",
    "%d,%03d",
    "%d",
};

const char* const ButtonLabels[kButtonLabelCount] = {
    "",       "&OK",     "&Cancel", "&Yes", "&No",  "&Return", "&Continue",
    "&Retry", "&Ignore", "&Insert", "&On",  "O&ff", "&Edit",
};

namespace {

constexpr std::size_t kMaxStatusLength = 255;

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

struct FileMessageCase {
  const char* ending;
  bool tall;
  int16_t button1, button2, button3, defaultButton;
};

constexpr FileMessageCase kFileMessageCases[9] = {
    {"\ndoes not exist.", false, kLabelCancel, 0, 0, 1},
    {"\ndoes not exist.", false, kLabelContinue, 0, 0, 1},
    {"\nalready exists.", false, kLabelContinue, kLabelCancel, 0, 1},
    {"\nis faulty.", false, kLabelCancel, 0, 0, 1},
    {"\ncan't be created.", false, kLabelCancel, 0, 0, 1},
    {"\ncan't be found.", false, kLabelRetry, kLabelCancel, 0, 2},
    {"\nis faulty\nor\nnot enough memory.", true, kLabelCancel, 0, 0, 1},
    {"\nhas changed.\n\nSave?", true, kLabelYes, kLabelNo, kLabelCancel, 2},
    {"\ncan't be loaded.", true, kLabelIgnore, kLabelCancel, 0, 1},
};

}  // namespace

std::string FormatLineCount(int32_t n) {
  char text[32];
  if (n >= 1000000)
    std::snprintf(text, sizeof text, UiMessages[12], n / 1000000, (n / 1000) % 1000, n % 1000);
  else if (n >= 1000)
    std::snprintf(text, sizeof text, UiMessages[13], n / 1000, n % 1000);
  else
    std::snprintf(text, sizeof text, UiMessages[14], n);
  return text;
}

std::string ConvertingText(const std::string& source, const std::string& target) {
  std::string text = "Converting \"" + source + "\" to \"" + target + "\"...";
  if (text.size() > kMaxStatusLength) text.resize(kMaxStatusLength);
  return text;
}

FileMessageLayout BuildFileMessage(const std::string& path, int16_t messageCase) {
  FileMessageLayout layout;
  if (messageCase < 0 || messageCase > 8) return layout;
  const FileMessageCase& c = kFileMessageCases[messageCase];
  // The name is what follows the last backslash (or slash, in a typed Linux
  // path), unless that is one of the first two characters ("\x" or "c\"):
  // then the whole path. It keeps its case, which on Linux is part of it.
  std::size_t slash = path.find_last_of("\\/");
  std::string name = (slash == std::string::npos || slash < 2) ? path : path.substr(slash + 1);
  layout.valid = true;
  layout.text = "The file\n\"" + name + "\"" + c.ending;
  layout.tall = c.tall;
  layout.button1 = c.button1;
  layout.button2 = c.button2;
  layout.button3 = c.button3;
  layout.defaultButton = c.defaultButton;
  return layout;
}

void FormatBrokenDownDate(int weekDay, int month, int monthDay, int yearSince1900, int hour,
                          int minute, std::string& dateText, std::string& timeText) {
  char text[96];
  const char* day = (weekDay >= 0 && weekDay < 7) ? kDayNames[weekDay] : "?";
  const char* monthName = (month >= 0 && month < 12) ? kMonthNames[month] : "?";
  std::snprintf(text, sizeof text, "%s, %s %d %d", day, monthName, monthDay, yearSince1900 + 1900);
  dateText = text;
  std::snprintf(text, sizeof text, "%d:%02d h", hour, minute);
  timeText = text;
}

void FormatFileDate(int64_t timeStamp, std::string& dateText, std::string& timeText) {
  std::time_t t = static_cast<std::time_t>(timeStamp);
  std::tm local{};
  localtime_r(&t, &local);
  FormatBrokenDownDate(local.tm_wday, local.tm_mon, local.tm_mday, local.tm_year, local.tm_hour,
                       local.tm_min, dateText, timeText);
}

}  // namespace dz
