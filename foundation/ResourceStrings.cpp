/*
 * Chooses the module that supplies the program's texts, then serves strings, message boxes and
 * dialog icons. LoadLanguage comes first, since it sets LanguageId, ExeInstance and
 * ResourceInstance, which the other functions read. It tries the configured language, then
 * English, and otherwise stays with the program's own resources. ShowMessageBox loads its texts
 * through LoadResString into SharedTextBuffer, so whatever a caller kept there is lost.
 * FreeLanguage belongs after the last string load.
 */
#include "foundation/ResourceStrings.h"

#include "foundation/GeneralHelpers.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"

#include <cstdarg>

WORD LanguageId = 0x0409;
HINSTANCE ResourceInstance = nullptr;
HINSTANCE ExeInstance = nullptr;
WCHAR SharedTextBuffer[kSharedTextBufferChars];

namespace {

constexpr WORD kEnglish = 0x0409;
constexpr int kMaxMessageChars = 2047;
constexpr UINT kWarningIcons = 0x30;
constexpr WCHAR kBuiltInCaption[] = u"ERROR";
constexpr WCHAR kAppKeyFormat[] = u"Software\\Tarvo\\%s";
constexpr WCHAR kLangIdValue[] = u"LangID";
constexpr WCHAR kModuleSuffixFormat[] = u".%04x.mui";
// The program's folder is read with this much room, which leaves space for
// the language suffix in a MAX_PATH buffer.
constexpr DWORD kModulePathRoom = 236;

WORD ReadLanguageId(const WCHAR* appKeyName) {
  WCHAR keyPath[MAX_PATH];
  swprintf(keyPath, MAX_PATH, kAppKeyFormat, appKeyName ? appKeyName : u"");
  RegKey key(keyPath, HKEY_LOCAL_MACHINE);
  DWORD value = 0;
  // 0 stands for no usable setting, whether the key is missing or the value is not 4 bytes long;
  // LoadLanguage turns it into English.
  if (!key.Open(nullptr, FALSE) || !key.QueryDword(kLangIdValue, &value))
    return 0;
  return static_cast<WORD>(value & 0xFFFF);
}

// The module's path without the language suffix; false when it cannot be
// built.
bool BaseModulePath(HINSTANCE programModule, const WCHAR* moduleName, WCHAR* out) {
  out[0] = 0;
  // LANGUAGE_MODULE_FORCE is a marker and no real address, so it must be caught before
  // moduleName[0] is read.
  if (!moduleName || moduleName == LANGUAGE_MODULE_FORCE) {
    DWORD length = GetModuleFileNameW(programModule, out, kModulePathRoom);
    // A path that was cut reports the full room as its length, so the index is held to the last
    // element. A failed call reports 0, which leaves out empty and makes the function return
    // false.
    out[length < kModulePathRoom ? length : kModulePathRoom - 1] = 0;
  } else if (moduleName[0] == u'\\') {
    wcsncpy(out, moduleName, kModulePathRoom - 1);
    out[kModulePathRoom - 1] = 0;
  } else {
    WCHAR programPath[MAX_PATH];
    DWORD length = GetModuleFileNameW(programModule, programPath, kModulePathRoom);
    programPath[length < kModulePathRoom ? length : kModulePathRoom - 1] = 0;
    if (!ReplaceFileName(out, programPath, moduleName))
      return false;
  }
  return out[0] != 0;
}

// "<path without extension>.<language>.mui", cut at the buffer's end.
void AddLanguageSuffix(WCHAR* path, WORD language) {
  // The dot is sought in the last component alone, so one in a folder name does not cut the path.
  // "\Apps.v2\Tool.exe" with 0x0407 becomes "\Apps.v2\Tool.0407.mui".
  WCHAR* name = wcsrchr(path, u'\\');
  WCHAR* dot = wcsrchr(name ? name : path, u'.');
  if (dot)
    *dot = 0;
  size_t length = wcslen(path);
  if (length < MAX_PATH - 1)
    swprintf(path + length, MAX_PATH - length, kModuleSuffixFormat, language);
}

// A language module must carry its language's name; a file that is not a
// resource module (or a damaged one) has none, and is not used.
HINSTANCE LoadLanguageModule(HINSTANCE programModule, const WCHAR* moduleName, WORD language) {
  WCHAR path[MAX_PATH];
  if (!BaseModulePath(programModule, moduleName, path))
    return nullptr;
  AddLanguageSuffix(path, language);
  // Loaded as data, the module supplies resources without any of its code being run.
  HINSTANCE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module)
    return nullptr;
  // Room for one character and the terminator is enough, as just the presence of the string
  // matters.
  WCHAR name[2];
  if (LoadStringW(module, IDS_LANGUAGE_NAME, name, 2) == 0) {
    FreeLibrary(module);
    return nullptr;
  }
  return module;
}

}  // namespace

WORD GetLanguageId() { return LanguageId; }

WCHAR* LoadResString(UINT id, WCHAR* buffer, int bufferChars, HINSTANCE module) {
  if (!buffer || bufferChars <= 0)
    return buffer;
  buffer[0] = 0;
  LoadStringW(module ? module : ResourceInstance, id, buffer, bufferChars);
  buffer[bufferChars - 1] = 0;
  return buffer;
}

int ShowMessageBox(HWND owner, UINT boxFlags, UINT captionId, UINT textId, ...) {
  if (captionId == 0)
    captionId = (boxFlags & kWarningIcons) ? IDS_CAPTION_WARNING : IDS_CAPTION_ERROR;
  WCHAR text[kMaxMessageChars + 1];
  // SharedTextBuffer serves twice, first for the format and then for the caption, so the text is
  // formatted into its own buffer in between. An argument that points into SharedTextBuffer would
  // be overwritten by this load before it is used.
  LoadResString(textId, SharedTextBuffer, kSharedTextBufferChars);
  va_list arguments;
  va_start(arguments, textId);
  int written = _vsnwprintf(text, kMaxMessageChars, SharedTextBuffer, arguments);
  va_end(arguments);
  // A text that was cut gives a negative result, and one of exactly 2047 characters leaves no
  // terminator; both end at text[2047]. A result of 12 ends at text[12].
  text[written >= 0 && written < kMaxMessageChars ? written : kMaxMessageChars] = 0;
  LoadResString(captionId, SharedTextBuffer, kSharedTextBufferChars);
  const WCHAR* caption = SharedTextBuffer[0] ? SharedTextBuffer : kBuiltInCaption;
  return MessageBoxW(owner, text, caption, boxFlags);
}

void LoadLanguage(HINSTANCE programModule, const WCHAR* appKeyName, const WCHAR* moduleName) {
  LanguageId = ReadLanguageId(appKeyName);
  if (LanguageId == 0)
    LanguageId = kEnglish;
  ExeInstance = programModule;
  // The program itself is the starting value, so each path below that finds no module still leaves
  // a usable ResourceInstance.
  ResourceInstance = programModule;
  if (moduleName == LANGUAGE_MODULE_NONE ||
      (LanguageId == kEnglish && moduleName != LANGUAGE_MODULE_FORCE))
    return;
  HINSTANCE module = LoadLanguageModule(programModule, moduleName, LanguageId);
  // A failed English attempt is not repeated, since it would look for the same file again.
  if (!module && LanguageId != kEnglish) {
    LanguageId = kEnglish;
    module = LoadLanguageModule(programModule, moduleName, LanguageId);
  }
  if (module)
    ResourceInstance = module;
}

void FreeLanguage() {
  // Equal handles mean no language module was loaded, and the program's own handle must not be
  // freed.
  if (ResourceInstance == ExeInstance)
    return;
  if (ResourceInstance)
    FreeLibrary(ResourceInstance);
  // With null here, a second call frees nothing.
  ResourceInstance = nullptr;
}

HICON SetDlgItemIcon(HWND dialog, int itemId, UINT iconId) {
  HWND item = GetDlgItem(dialog, itemId);
  if (!item)
    return nullptr;
  HICON icon = LoadIconW(ExeInstance, MAKEINTRESOURCEW(iconId));
  SendMessageW(item, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  return icon;
}
