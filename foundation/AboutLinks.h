// The About box's rows that a distributor changes without rebuilding the
// program: the home-page and support links, the vendor logo and whether the
// update command is offered. Each value is read under the application key
// from "VersionInfo\<language>" first, then from "VersionInfo", then a
// built-in default applies. Missing keys, values, controls or files are
// skipped: the row keeps what the dialog template gave it. UI thread only.
#pragma once

#include <windows.h>

class BitmapHolder;
class RegKey;

// Controls and resources of the rows.
constexpr int kAboutWebLink = 760;
constexpr int kAboutSupportLink = 761;
constexpr int kAboutWebLabel = 763;
constexpr int kAboutSupportLabel = 764;
constexpr UINT kAboutWebAddressString = 767;
constexpr UINT kAboutSupportAddressString = 768;
constexpr int kAboutIconImage = 769;  // control and bitmap resource
constexpr int kAboutLogoImage = 770;  // control and the logo's fallback bitmap

// HKLM appKeyPath\VersionInfo and its language subkey, opened for reading;
// a key that cannot be opened comes back null. The caller deletes both.
void OpenVersionInfoKeys(const WCHAR* appKeyPath, RegKey** general, RegKey** language);

// Sets up both link rows and the images of dialog; *hideGetUpdate (may be
// null) tells whether the update command is to be hidden. The holders keep
// the images until the dialog closes.
void SetupAboutLinks(HWND dialog, const WCHAR* appKeyPath, BitmapHolder* iconHolder, BitmapHolder* logoHolder,
                     DWORD* hideGetUpdate);

// One link row: hidden with its label when hideName is 1; else titled and
// given its address (the registry's, else defaultAddress).
void SetupLinkRow(RegKey* general, RegKey* language, HWND link, HWND label, const WCHAR* defaultAddress,
                  const WCHAR* hideName, const WCHAR* addressName, const WCHAR* titleName);

// The program's picture into control 769 and the vendor logo (a name
// without a leading '\' lies in the program's folder; bitmap 770 when the
// file gives none) into control 770, twice their size on a VGA screen with a
// tall menu bar.
void ShowAboutImages(HWND dialog, const WCHAR* logoFile, BitmapHolder* iconHolder, BitmapHolder* logoHolder);
