// The locale calls: one device locale answers for every locale id.

#include "text/DatePicture.h"
#include "text/DeviceLocale.h"

#include <algorithm>
#include <string>

using namespace platform::text;

namespace {

// The value's text, or null for a type the layer does not know.
const char16_t* TextOf(const LocaleData& locale, DWORD type) {
  // The subtraction relies on the Win32 ids being consecutive. Index 0 answers LOCALE_SDAYNAME1,
  // which is Monday, while SYSTEMTIME counts its days from Sunday.
  if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7)
    return locale.dayNames[type - LOCALE_SDAYNAME1];
  if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7)
    return locale.abbreviatedDayNames[type - LOCALE_SABBREVDAYNAME1];
  if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12)
    return locale.monthNames[type - LOCALE_SMONTHNAME1];
  if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12)
    return locale.abbreviatedMonthNames[type - LOCALE_SABBREVMONTHNAME1];
  switch (type) {
    case LOCALE_SLANGUAGE: return locale.language;
    case LOCALE_SENGLANGUAGE: return locale.englishLanguage;
    case LOCALE_SABBREVLANGNAME: return locale.abbreviation;
    case LOCALE_SDECIMAL: return locale.decimal;
    case LOCALE_STHOUSAND: return locale.thousand;
    case LOCALE_SDATE: return locale.dateSeparator;
    case LOCALE_STIME: return locale.timeSeparator;
    case LOCALE_SSHORTDATE: return locale.shortDate;
    case LOCALE_SLONGDATE: return locale.longDate;
    case LOCALE_STIMEFORMAT: return locale.timeFormat;
    case LOCALE_IDATE: return locale.dateOrder;
    case LOCALE_ITIME: return locale.clock24;
    case LOCALE_S1159: return locale.morning;
    case LOCALE_S2359: return locale.afternoon;
    case LOCALE_IFIRSTDAYOFWEEK: return locale.firstDayOfWeek;
    default: return nullptr;
  }
}

// The types that LOCALE_RETURN_NUMBER may be combined with; a new one must have text starting with
// its single digit, because only that character is read.
bool IsNumberType(DWORD type) {
  return type == LOCALE_ILANGUAGE || type == LOCALE_IDATE || type == LOCALE_ITIME || type == LOCALE_IFIRSTDAYOFWEEK;
}

// Copies text with its terminator the way the locale calls answer: the
// length with the terminator, or (size 0) only that length.
int Answer(const std::u16string& text, LPWSTR out, int size) {
  // The count includes the NUL: "Monday" needs 7, and a size of 6 fails with nothing copied.
  const int needed = static_cast<int>(text.size()) + 1;
  if (size == 0)
    return needed;
  if (!out || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text.copy(out, text.size());
  out[text.size()] = 0;
  return needed;
}

// A negative size is refused, and null is accepted only for a length query.
bool ValidBuffer(LPWSTR out, int size) {
  return size == 0 || (size > 0 && out);
}

// Returns a copy, so that the check and the formatting in one call see the same moment. The clock
// is read as local time, not UTC.
SYSTEMTIME TimeOrNow(const SYSTEMTIME* time) {
  SYSTEMTIME now;
  if (time)
    return *time;
  GetLocalTime(&now);
  return now;
}

}  // namespace

// ------------------------------------------------------------ GetUserDefaultLCID
LCID GetUserDefaultLCID() {
  return DeviceLocale().id;
}

// ------------------------------------------------------------ GetSystemDefaultLCID
LCID GetSystemDefaultLCID() {
  return DeviceLocale().id;
}

// ------------------------------------------------------------ GetUserDefaultLangID
LANGID GetUserDefaultLangID() {
  // A language id is the low 16 bits of a locale id; the cast drops the sort order above them.
  return static_cast<LANGID>(DeviceLocale().id);
}

// ------------------------------------------------------------ GetSystemDefaultLangID
LANGID GetSystemDefaultLangID() {
  return static_cast<LANGID>(DeviceLocale().id);
}

// ------------------------------------------------------------ GetLocaleInfoW
int GetLocaleInfoW(LCID, DWORD type, LPWSTR data, int size) {
  if (!ValidBuffer(data, size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleData& locale = DeviceLocale();
  // Both flags are modifiers, not part of the value's id, and would keep TextOf from matching. The
  // unmasked type is still needed below for LOCALE_RETURN_NUMBER.
  const DWORD kind = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER);
  if (kind == LOCALE_ILANGUAGE) {
    WCHAR hex[5];
    // Takes four bits at a time from the top, with shifts 12, 8, 4 and 0: id 0x0409 gives "0409",
    // leading zero kept.
    for (int digit = 0; digit < 4; ++digit)
      hex[digit] = u"0123456789abcdef"[(locale.id >> (12 - 4 * digit)) & 0xF];
    hex[4] = 0;
    if (!(type & LOCALE_RETURN_NUMBER))
      return Answer(hex, data, size);
  }
  // As a number, LOCALE_ILANGUAGE is read from locale.id further down, so here it needs just a
  // non-null pointer to pass the unknown-type test.
  const char16_t* text = kind == LOCALE_ILANGUAGE ? u"" : TextOf(locale, kind);
  if (!text) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!(type & LOCALE_RETURN_NUMBER))
    return Answer(text, data, size);
  // The number as a DWORD in the buffer, counted in characters.
  if (!IsNumberType(kind)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // 4 bytes over 2-byte units gives 2; size and the result count units even though the buffer
  // receives a DWORD.
  constexpr int kNumberChars = sizeof(DWORD) / sizeof(WCHAR);
  if (size == 0)
    return kNumberChars;
  if (size < kNumberChars) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD number = kind == LOCALE_ILANGUAGE ? locale.id : static_cast<DWORD>(text[0] - u'0');
  // Copied as units, so data needs no more than WCHAR alignment; no terminator follows.
  std::copy_n(reinterpret_cast<const WCHAR*>(&number), kNumberChars, data);
  return kNumberChars;
}

// ------------------------------------------------------------ GetDateFormatW
int GetDateFormatW(LCID, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR date, int size) {
  const SYSTEMTIME when = TimeOrNow(time);
  if (!ValidBuffer(date, size) || !IsValidDate(when) || (format && (flags & (DATE_SHORTDATE | DATE_LONGDATE)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleData& locale = DeviceLocale();
  // Without a picture or a flag the short date is used; DATE_LONGDATE wins if both flags are set.
  const WCHAR* picture = format ? format : (flags & DATE_LONGDATE) ? locale.longDate : locale.shortDate;
  return Answer(FormatPicture(ParsePicture(picture, kDateFields), when, locale), date, size);
}

// ------------------------------------------------------------ GetTimeFormatW
int GetTimeFormatW(LCID, DWORD flags, const SYSTEMTIME* time, LPCWSTR format, LPWSTR text, int size) {
  const SYSTEMTIME when = TimeOrNow(time);
  if (!ValidBuffer(text, size) || !IsValidTimeOfDay(when)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LocaleData& locale = DeviceLocale();
  // The flags below edit parsed tokens, not the picture's text, so they apply to a caller's own
  // format too.
  std::vector<PictureToken> tokens = ParsePicture(format ? format : locale.timeFormat, kTimeFields);
  if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))
    DropField(&tokens, PictureField::Second);
  if (flags & TIME_NOMINUTESORSECONDS)
    DropField(&tokens, PictureField::Minute);
  if (flags & TIME_NOTIMEMARKER)
    DropField(&tokens, PictureField::Marker);
  // Only hour tokens change; a marker in the picture stays unless TIME_NOTIMEMARKER is given as
  // well.
  if (flags & TIME_FORCE24HOURFORMAT) {
    for (PictureToken& token : tokens) {
      if (token.field == PictureField::Hour12)
        token.field = PictureField::Hour24;
    }
  }
  return Answer(FormatPicture(tokens, when, locale), text, size);
}
