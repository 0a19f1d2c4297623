// The locale tables and the device's choice among them.

#include "text/DeviceLocale.h"

#include <vocel/device.h>

#include <atomic>

namespace platform::text {

namespace {

// ReadChoice hands out positions in this table and falls back to position 0, so the first row must
// stay the default locale. The other rows can stand in any order, as they are found by id.
const LocaleData kLocales[] = {
    {0x0409, u"English (United States)", u"English", u"ENU", u".", u",", u"/", u":", u"M/d/yyyy",
     u"dddd, MMMM dd, yyyy", u"h:mm:ss tt", u"0", u"0", u"AM", u"PM", u"6",
     {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
     {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"},
     {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
      u"November", u"December"},
     {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"}},
    {0x0809, u"English (United Kingdom)", u"English", u"ENG", u".", u",", u"/", u":", u"dd/MM/yyyy",
     u"dd MMMM yyyy", u"HH:mm:ss", u"1", u"1", u"AM", u"PM", u"0",
     {u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday"},
     {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"},
     {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
      u"November", u"December"},
     {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"}},
    {0x0407, u"Deutsch (Deutschland)", u"German", u"DEU", u",", u".", u".", u":", u"dd.MM.yyyy",
     u"dddd, d. MMMM yyyy", u"HH:mm:ss", u"1", u"1", u"", u"", u"0",
     {u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag", u"Sonntag"},
     {u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa", u"So"},
     {u"Januar", u"Februar", u"M\u00e4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober",
      u"November", u"Dezember"},
     {u"Jan", u"Feb", u"M\u00e4r", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"}},
};

constexpr WCHAR kSettingKey[] = u"nls";
constexpr WCHAR kSettingValue[] = u"DefaultLCID";

// -1: not read in this root yet.
std::atomic<int> s_chosen{-1};

// Runs when the device root changes; the next DeviceLocale call then reads the new root's
// registry.
void ForgetChoice() {
  s_chosen = -1;
}

// Returns a position in kLocales, not an LCID. A missing key or value, a wrong type and an unknown
// id all give 0, because DeviceLocale uses the result as an index without a check.
int ReadChoice() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingKey, 0, 0, &key) != ERROR_SUCCESS)
    return 0;
  DWORD id = 0;
  DWORD size = sizeof id;
  DWORD type = 0;
  LONG result = RegQueryValueExW(key, kSettingValue, nullptr, &type, reinterpret_cast<BYTE*>(&id), &size);
  RegCloseKey(key);
  // A value of another type or size may have filled id with something that is no LCID, so it is
  // not looked up.
  if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof id)
    return 0;
  for (size_t i = 0; i < sizeof kLocales / sizeof kLocales[0]; ++i) {
    if (kLocales[i].id == id)
      return static_cast<int>(i);
  }
  return 0;
}

}  // namespace

const LocaleData& DeviceLocale() {
  // Hooked on first use rather than at load: there is no choice to forget before.
  [[maybe_unused]] static const bool hooked = (device::AddRootChangeHook(ForgetChoice), true);
  // Works on a local copy: ForgetChoice may set s_chosen back to -1 at any moment, and reading it
  // again for the index could then reach before the table.
  int chosen = s_chosen.load();
  if (chosen < 0) {
    chosen = ReadChoice();
    s_chosen = chosen;
  }
  // The reference points into the constant table and outlives a root change, but keeps naming the
  // old locale; callers that must follow the change ask again.
  return kLocales[chosen];
}

}  // namespace platform::text
