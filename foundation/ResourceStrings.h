// Resource strings, the language module and message boxes. Strings, dialog
// templates and menus come from ResourceInstance (the language module, or
// the program itself for English); icons, bitmaps and sounds always come
// from ExeInstance. UI thread only.
#pragma once

#include <windows.h>

constexpr int kSharedTextBufferChars = 255;

// Language of the loaded resource module; 0x0409 until LoadLanguage runs.
extern WORD LanguageId;
extern HINSTANCE ResourceInstance;
extern HINSTANCE ExeInstance;
// Common target of string loads in the UI code; valid until the next load
// into it (the error stack's Show loads into it too).
extern WCHAR SharedTextBuffer[kSharedTextBufferChars];

// moduleName values of LoadLanguage that are not names.
#define LANGUAGE_MODULE_NONE (reinterpret_cast<const WCHAR*>(-1))   // the program's own resources
#define LANGUAGE_MODULE_FORCE (reinterpret_cast<const WCHAR*>(-2))  // a module even for 0x0409

WORD GetLanguageId();

// Loads string id of module (null: ResourceInstance) into buffer, at most
// bufferChars - 1 characters, always terminated; empty when missing.
WCHAR* LoadResString(UINT id, WCHAR* buffer, int bufferChars, HINSTANCE module = nullptr);

// A message box whose text is the string textId used as a printf-style
// format for the arguments (at most 2047 characters shown) and whose caption
// is the string captionId; captionId 0 means 710 ("Warning") for the icon
// flags 0x10-0x30, else 711 ("ERROR"). Returns the box's result.
int ShowMessageBox(HWND owner, UINT boxFlags, UINT captionId, UINT textId, ...);

// Loads icon iconId of ExeInstance into the static control itemId
// (STM_SETIMAGE, IMAGE_ICON) and answers it; null, doing nothing, when the
// dialog has no such item.
HICON SetDlgItemIcon(HWND dialog, int itemId, UINT iconId);

// Reads the language id (value LangID under HKLM "Software\Tarvo\<appKeyName>")
// and loads the language module "<program folder>\<moduleName>.<id>.mui",
// falling back to the 0409 module and then to the program's own resources.
void LoadLanguage(HINSTANCE programModule, const WCHAR* appKeyName, const WCHAR* moduleName);
// Frees the language module, if one is loaded.
void FreeLanguage();
