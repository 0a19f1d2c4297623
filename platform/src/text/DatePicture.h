// Date and time format pictures ("dd/MM/yyyy", "h:mm tt"): split into
// fields and literal text, and formatted with a locale's names. The
// locale's GetDateFormatW / GetTimeFormatW and the date and time picker,
// whose fields the user edits one by one, share them.
#pragma once

#include "text/DeviceLocale.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

enum class PictureField { Literal, Day, DayName, Month, MonthName, Year, Era, Hour12, Hour24, Minute, Second, Marker };

struct PictureToken {
  PictureField field = PictureField::Literal;
  int letters = 0;       // how many times the field's letter stood (dd: 2)
  std::u16string text;   // a literal's text
};

// Which letters are fields; the others stand as literal text.
constexpr unsigned kDateFields = 1;
constexpr unsigned kTimeFields = 2;

std::vector<PictureToken> ParsePicture(std::u16string_view picture, unsigned fields);
// Removes every token of the field with the separator before it (or, for a
// field that comes first, the one after it).
void DropField(std::vector<PictureToken>* tokens, PictureField field);

std::u16string FormatToken(const PictureToken& token, const SYSTEMTIME& time, const LocaleData& locale);
std::u16string FormatPicture(const std::vector<PictureToken>& tokens, const SYSTEMTIME& time,
                             const LocaleData& locale);

int DaysInMonth(int year, int month);
// 0 Sunday ... 6 Saturday, of the Gregorian calendar.
int DayOfWeek(int year, int month, int day);
// Year 1601 to 30827, a real month and day.
bool IsValidDate(const SYSTEMTIME& time);
bool IsValidTimeOfDay(const SYSTEMTIME& time);

}  // namespace platform::text
