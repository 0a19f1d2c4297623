/*
 * Fills an About dialog from two registry keys, asking the language key before the general one for
 * each value. SetupAboutLinks opens both keys, has SetupLinkRow hide or fill each link row,
 * chooses a logo name for ShowAboutImages, then deletes the keys. A key that did not open travels
 * on as null, and the readers pass over it, so no caller has to test for it.
 */
#include "foundation/AboutLinks.h"

#include <cstdio>
#include <cwchar>
#include <new>

#include "foundation/BitmapHolder.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/RegKey.h"
#include "foundation/ResourceStrings.h"
#include "foundation/WebLink.h"

namespace {

const WCHAR kVersionInfoKey[] = u"VersionInfo";
const WCHAR kDefaultLogo[] = u"Vendor.bmp";
constexpr int kLinkValueChars = 128;  // 127 characters and the end
constexpr int kLogoNameChars = 32;
constexpr int kTallMenuBar = 32;

RegKey* OpenForReading(const WCHAR* appKeyPath, const WCHAR* subKey) {
  RegKey* key = new (std::nothrow) RegKey(appKeyPath, HKEY_LOCAL_MACHINE);
  // A key object that failed to open is deleted here, so a non-null result means an open key.
  if (key && !key->Open(subKey, FALSE)) {
    delete key;
    key = nullptr;
  }
  return key;
}

// The language key's value when it has one, else the general key's.
BOOL ReadDword(RegKey* general, RegKey* language, const WCHAR* name, DWORD* value) {
  return (language && language->QueryDword(name, value)) || (general && general->QueryDword(name, value));
}

BOOL ReadString(RegKey* general, RegKey* language, const WCHAR* name, WCHAR* buffer, DWORD chars) {
  return (language && language->QueryString(name, buffer, chars)) ||
         (general && general->QueryString(name, buffer, chars));
}

}  // namespace

void OpenVersionInfoKeys(const WCHAR* appKeyPath, RegKey** general, RegKey** language) {
  WCHAR languageKey[32];
  // The language id becomes four hex digits: 0x0409 gives "VersionInfo\0409", 0x0007 gives
  // "VersionInfo\0007".
  swprintf(languageKey, sizeof languageKey / sizeof languageKey[0], u"%s\\%04x", kVersionInfoKey,
           static_cast<unsigned>(GetLanguageId()));
  *general = OpenForReading(appKeyPath, kVersionInfoKey);
  *language = OpenForReading(appKeyPath, languageKey);
}

void SetupLinkRow(RegKey* general, RegKey* language, HWND link, HWND label, const WCHAR* defaultAddress,
                  const WCHAR* hideName, const WCHAR* addressName, const WCHAR* titleName) {
  if (!link)
    return;
  DWORD hide = 0;
  // Just the value 1 hides the row; a missing value or another number shows it.
  if (ReadDword(general, language, hideName, &hide) && hide == 1) {
    ShowWindow(link, SW_HIDE);
    if (label)
      ShowWindow(label, SW_HIDE);
    return;
  }
  WCHAR text[kLinkValueChars] = {};
  if (ReadString(general, language, titleName, text, kLinkValueChars))
    SetWindowTextW(link, text);
  // The title shares this buffer, so it is cleared; otherwise a row with neither a stored nor a
  // default address could take its title as the address.
  text[0] = 0;
  if (!ReadString(general, language, addressName, text, kLinkValueChars) && defaultAddress)
    wcsncpy(text, defaultAddress, kLinkValueChars - 1);
  // With no address found the link's own setting stays untouched.
  if (text[0])
    SendMessageW(link, kWebLinkSetUrl, 0, reinterpret_cast<LPARAM>(text));
}

void ShowAboutImages(HWND dialog, const WCHAR* logoFile, BitmapHolder* iconHolder, BitmapHolder* logoHolder) {
  const int factor = GetSystemInfoCached().isVga && GetSystemMetrics(SM_CYMENU) >= kTallMenuBar ? 2 : 1;
  HINSTANCE program = GetModuleHandleW(nullptr);
  HBITMAP icon = iconHolder->LoadResource(kAboutIconImage, program, factor);
  if (HWND control = GetDlgItem(dialog, kAboutIconImage))
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(icon));
  HWND logoControl = GetDlgItem(dialog, kAboutLogoImage);
  if (!logoControl)
    return;
  WCHAR path[MAX_PATH] = {};
  if (logoFile[0] == u'\\') {
    wcsncpy(path, logoFile, MAX_PATH - 1);
  } else {
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    WCHAR* slash = wcsrchr(path, u'\\');
    // For "\Apps\Tool.exe" the last backslash is at 5, so folder is 6 and the logo name overwrites
    // "Tool.exe". A default name of 10 characters makes 16, well under MAX_PATH; the strict
    // comparison keeps room for the terminator. A name that does not fit empties the path, which
    // leads to the bitmap resource below.
    const size_t folder = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folder + wcslen(logoFile) < MAX_PATH)
      wcscpy(path + folder, logoFile);
    else
      path[0] = 0;
  }
  HBITMAP logo = path[0] ? logoHolder->LoadFile(path, factor) : nullptr;
  if (!logo)
    logo = logoHolder->LoadResource(kAboutLogoImage, program, factor);
  SendMessageW(logoControl, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo));
}

void SetupAboutLinks(HWND dialog, const WCHAR* appKeyPath, BitmapHolder* iconHolder, BitmapHolder* logoHolder,
                     DWORD* hideGetUpdate) {
  RegKey* general = nullptr;
  RegKey* language = nullptr;
  OpenVersionInfoKeys(appKeyPath, &general, &language);
  // Starts at 0, so the update command stays offered when neither key has the value.
  DWORD hide = 0;
  ReadDword(general, language, u"HideGetUpdate", &hide);
  if (hideGetUpdate)
    *hideGetUpdate = hide;
  // Both rows use this buffer in turn: the first SetupLinkRow has returned before the second
  // string is loaded over it.
  WCHAR address[kSharedTextBufferChars];
  SetupLinkRow(general, language, GetDlgItem(dialog, kAboutWebLink), GetDlgItem(dialog, kAboutWebLabel),
               LoadResString(kAboutWebAddressString, address, kSharedTextBufferChars), u"WebLinkHide", u"WebLinkURL",
               u"WebLinkTitle");
  SetupLinkRow(general, language, GetDlgItem(dialog, kAboutSupportLink), GetDlgItem(dialog, kAboutSupportLabel),
               LoadResString(kAboutSupportAddressString, address, kSharedTextBufferChars), u"SupportHide",
               u"SupportURL", u"SupportTitle");
  WCHAR logo[kLogoNameChars] = {};
  // An empty stored name counts as missing, since joined to the program's folder it would name no
  // file.
  if (!ReadString(general, language, u"VendorLogo", logo, kLogoNameChars) || !logo[0])
    wcscpy(logo, kDefaultLogo);
  ShowAboutImages(dialog, logo, iconHolder, logoHolder);
  delete general;
  delete language;
}
