// Format pictures of dates and times.

#include "text/DatePicture.h"

namespace platform::text {

namespace {

constexpr char16_t kQuote = u'\'';
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

// Letter case parts months (M) from minutes (m), so both sets can be on at once. A letter whose
// set is off, or that belongs to neither, falls through to literal text.
PictureField FieldOf(char16_t letter, int count, unsigned fields) {
  if (fields & kDateFields) {
    switch (letter) {
      case u'd': return count >= 3 ? PictureField::DayName : PictureField::Day;
      case u'M': return count >= 3 ? PictureField::MonthName : PictureField::Month;
      case u'y': return PictureField::Year;
      case u'g': return PictureField::Era;
      default: break;
    }
  }
  if (fields & kTimeFields) {
    switch (letter) {
      case u'h': return PictureField::Hour12;
      case u'H': return PictureField::Hour24;
      case u'm': return PictureField::Minute;
      case u's': return PictureField::Second;
      case u't': return PictureField::Marker;
      default: break;
    }
  }
  return PictureField::Literal;
}

// Extends a literal that already ends the list, so two literal tokens never stand side by side.
// DropField counts on this when it takes one neighbour as the whole separator.
void AppendLiteral(std::vector<PictureToken>* tokens, std::u16string_view text) {
  if (text.empty())
    return;
  if (tokens->empty() || tokens->back().field != PictureField::Literal)
    tokens->push_back(PictureToken{});
  tokens->back().text.append(text);
}

std::u16string Number(int value, int minimumDigits) {
  std::u16string digits;
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  // Runs at least once, so 0 gives "0" and not an empty string. The minimum only pads: 5 with two
  // digits is "05", 2024 with one stays "2024".
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude);
  while (static_cast<int>(digits.size()) < minimumDigits)
    digits.insert(digits.begin(), u'0');
  return digits;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::vector<PictureToken> ParsePicture(std::u16string_view picture, unsigned fields) {
  std::vector<PictureToken> tokens;
  size_t at = 0;
  while (at < picture.size()) {
    const char16_t letter = picture[at];
    if (letter == kQuote) {
      // 'text' stands as it is; '' is a quote.
      size_t end = at + 1;
      std::u16string text;
      for (; end < picture.size(); ++end) {
        if (picture[end] != kQuote) {
          text.push_back(picture[end]);
        } else if (end + 1 < picture.size() && picture[end + 1] == kQuote) {
          text.push_back(kQuote);
          ++end;
        } else {
          break;
        }
      }
      // A bare '' stops the loop at its second quote with nothing gathered, so its quote is added
      // here. A lone quote at the end of the picture adds nothing.
      if (at + 1 < picture.size() && picture[at + 1] == kQuote && text.empty())
        text.push_back(kQuote);
      AppendLiteral(&tokens, text);
      // An unclosed quote takes the rest of the picture; the position then lies past the end,
      // which stops the outer loop.
      at = end + 1;
      continue;
    }
    size_t count = 1;
    while (at + count < picture.size() && picture[at + count] == letter)
      ++count;
    const PictureField field = FieldOf(letter, static_cast<int>(count), fields);
    if (field == PictureField::Literal)
      AppendLiteral(&tokens, picture.substr(at, count));
    else
      tokens.push_back(PictureToken{field, static_cast<int>(count), {}});
    at += count;
  }
  return tokens;
}

void DropField(std::vector<PictureToken>* tokens, PictureField field) {
  for (size_t at = 0; at < tokens->size();) {
    if ((*tokens)[at].field != field) {
      ++at;
      continue;
    }
    // Without Year, "M/d/yyyy" loses its last "/" and becomes "M/d"; without Month, which has
    // nothing before it, it loses the first "/" and becomes "d/yyyy".
    size_t first = at;
    size_t last = at + 1;
    if (at > 0 && (*tokens)[at - 1].field == PictureField::Literal)
      first = at - 1;
    else if (at + 1 < tokens->size() && (*tokens)[at + 1].field == PictureField::Literal)
      last = at + 2;
    tokens->erase(tokens->begin() + static_cast<std::ptrdiff_t>(first),
                  tokens->begin() + static_cast<std::ptrdiff_t>(last));
    // The erase moved later tokens down to this index, so the scan goes on here and not one
    // further.
    at = first;
  }
}

std::u16string FormatToken(const PictureToken& token, const SYSTEMTIME& time, const LocaleData& locale) {
  const int twoDigits = token.letters >= 2 ? 2 : 1;
  switch (token.field) {
    case PictureField::Literal: return token.text;
    case PictureField::Day: return Number(time.wDay, twoDigits);
    // The weekday is worked out from the date; wDayOfWeek is not read. Sunday, 0, becomes index 6
    // and Monday, 1, becomes 0.
    case PictureField::DayName: {
      // The tables start on Monday.
      const int index = (DayOfWeek(time.wYear, time.wMonth, time.wDay) + 6) % 7;
      return token.letters == 3 ? locale.abbreviatedDayNames[index] : locale.dayNames[index];
    }
    case PictureField::Month: return Number(time.wMonth, twoDigits);
    case PictureField::MonthName: {
      // Adding 11 instead of taking 1 away keeps the index inside the table even for month 0,
      // which gives 11.
      const int index = (time.wMonth + 11) % 12;
      return token.letters == 3 ? locale.abbreviatedMonthNames[index] : locale.monthNames[index];
    }
    case PictureField::Year:
      // For 2007, "yy" gives "07"; three letters or more give the whole year.
      return token.letters <= 2 ? Number(time.wYear % 100, twoDigits) : Number(time.wYear, 1);
    case PictureField::Era: return std::u16string();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case PictureField::Hour12: return Number(time.wHour % 12 == 0 ? 12 : time.wHour % 12, twoDigits);
    case PictureField::Hour24: return Number(time.wHour, twoDigits);
    case PictureField::Minute: return Number(time.wMinute, twoDigits);
    case PictureField::Second: return Number(time.wSecond, twoDigits);
    case PictureField::Marker: {
      std::u16string marker = time.wHour < 12 ? locale.morning : locale.afternoon;
      // A single t keeps the first character. An empty marker, as in the German row, must skip the
      // resize, which would add a null character.
      if (token.letters == 1 && marker.size() > 1)
        marker.resize(1);
      return marker;
    }
  }
  return std::u16string();
}

std::u16string FormatPicture(const std::vector<PictureToken>& tokens, const SYSTEMTIME& time,
                             const LocaleData& locale) {
  std::u16string text;
  for (const PictureToken& token : tokens)
    text += FormatToken(token, time, locale);
  return text;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int DayOfWeek(int year, int month, int day) {
  // Days since 1 March of year 0 of the proleptic Gregorian calendar, moved
  // so that 0 falls on a Sunday.
  if (month < 3) {
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    month += 12;
    --year;
  }
  // The 153 term gives the days before the month, counted from March: 0, 31, 61 and so on. 1
  // January 2000 becomes month 13 of 1999: 729635 + 499 - 19 + 4 + 306 + 1 = 730426, and 730428 %
  // 7 is 6, a Saturday.
  const long long days = 365LL * year + year / 4 - year / 100 + year / 400 + (153 * (month - 3) + 2) / 5 + day;
  return static_cast<int>((days + 2) % 7);
}

bool IsValidDate(const SYSTEMTIME& time) {
  return time.wYear >= kFirstYear && time.wYear <= kLastYear && time.wMonth >= 1 && time.wMonth <= 12 &&
         time.wDay >= 1 && time.wDay <= DaysInMonth(time.wYear, time.wMonth);
}

bool IsValidTimeOfDay(const SYSTEMTIME& time) {
  return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

}  // namespace platform::text
