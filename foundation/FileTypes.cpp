/*
 * Looks up, sets and undoes file associations by following two links in HKEY_CLASSES_ROOT: the
 * default value of an extension's key names a class, and the class's open command names the
 * program. Lookup walks from the extension to the command and cuts the program out of it.
 * Registration writes the extension's link first, then the class's description, icon and command.
 * No state is kept in memory: what undoing needs lies in backup values in the extension's own key,
 * so it also works in a later run.
 */
#include "foundation/FileTypes.h"

#include <shlobj.h>

#include "foundation/RegKey.h"

namespace {

constexpr WCHAR kOwnPrefix[] = u"Tarvo_";
constexpr size_t kOwnPrefixLength = 6;
constexpr WCHAR kOwnClassFormat[] = u"Tarvo_%sfile";
constexpr WCHAR kClassFormat[] = u"%sfile";
constexpr WCHAR kClassBackup[] = u"TarvoPVBackup";
constexpr WCHAR kTypeBackup[] = u"TarvoTypeBackup";
constexpr WCHAR kContentType[] = u"Content Type";
constexpr WCHAR kOpenCommand[] = u"\\Shell\\Open\\Command";
constexpr WCHAR kOpenDocCommand[] = u"\\Shell\\OpenDoc\\Command";
constexpr WCHAR kWindowsFolderPrefix[] = u"\\Windows\\";
constexpr size_t kWindowsFolderPrefixLength = 9;

// Sizes of the texts read from the registry, in characters with the NUL.
constexpr DWORD kClassChars = 256;
constexpr DWORD kCommandChars = 284;
constexpr DWORD kBackupChars = 64;
constexpr DWORD kContentTypeChars = 63;
constexpr DWORD kCurrentClassChars = 63;

// Where the shell keeps its programs, when it cannot name the folder.
constexpr WCHAR kDefaultWindowsFolder[] = u"\\Windows";

// Takes the text from the last dot on, so "song.mp3" gives ".mp3"; text without a dot is returned
// whole. The result points into the argument and lives as long as it does.
const WCHAR* ExtensionOf(const WCHAR* fileOrExtension) {
  const WCHAR* dot = wcsrchr(fileOrExtension, u'.');
  return dot ? dot : fileOrExtension;
}

bool BeginsWithOwnPrefix(const WCHAR* text) {
  return _wcsnicmp(text, kOwnPrefix, kOwnPrefixLength) == 0;
}

bool FileExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Only a path starting with a backslash is checked for existence. A bare name such as "pword.exe"
// passes on its ending alone, because GetAssociatedExe looks for it in the Windows folder later.
bool IsAcceptableProgram(const WCHAR* program, const WCHAR* iconFile) {
  if (IsFolder(program))
    return false;
  if (program[0] == u'\\' && !FileExists(program))
    return false;
  const WCHAR* dot = wcsrchr(program, u'.');
  if (!dot || _wcsicmp(dot + 1, u"exe") != 0)
    return false;
  return !iconFile || FileExists(iconFile);
}

// "<class><tail>" in out (MAX_PATH); false when it does not fit.
bool ClassPath(WCHAR* out, const WCHAR* className, const WCHAR* tail) {
  int written = swprintf(out, MAX_PATH, u"%s%s", className, tail);
  return written >= 0;
}

bool WriteDefault(const WCHAR* keyPath, const WCHAR* text) {
  return WriteRegString(HKEY_CLASSES_ROOT, keyPath, nullptr, text) != FALSE;
}

// Points the extension at the own class, saving the earlier class and
// content type unless it already points there.
bool PointExtensionAtOwnClass(const WCHAR* extension, const WCHAR* className) {
  RegKey key(extension, HKEY_CLASSES_ROOT);
  if (!key.Open(nullptr, TRUE))
    return false;
  WCHAR current[kCurrentClassChars + 1];
  if (!key.QueryString(nullptr, current, kCurrentClassChars + 1))
    current[0] = 0;
  // Returning here protects the first backup: saving again would replace the earlier class with
  // the own one, and UnregisterFileType could no longer restore it.
  if (_wcsicmp(current, className) == 0)
    return true;
  // The backup is written before the link changes, so a failed write never loses the earlier
  // class. An extension without a class saves an empty text, which UnregisterFileType reads as
  // "delete the key".
  if (!key.SetString(kClassBackup, current) || !key.SetString(nullptr, className))
    return false;
  WCHAR contentType[kContentTypeChars];
  // The content type is moved, not copied, so the extension has none while it points at the own
  // class.
  if (key.QueryString(kContentType, contentType, kContentTypeChars)) {
    key.SetString(kTypeBackup, contentType);
    key.DeleteValue(kContentType);
  }
  return true;
}

// The open command: the program (in quotes when it has a blank), a blank,
// then %1 (in quotes when asked).
void BuildCommand(WCHAR* out, const WCHAR* program, BOOL quoteArgument) {
  // For "\My Apps\a.exe" with quoteArgument the result is "\My Apps\a.exe" "%1", both parts in
  // quotes. The doubled percent signs leave a literal %1, where the shell puts the document's
  // path.
  const WCHAR* programFormat = wcschr(program, u' ') ? u"\"%s\" " : u"%s ";
  int length = swprintf(out, MAX_PATH, programFormat, program);
  if (length < 0)
    length = static_cast<int>(wcslen(out));
  swprintf(out + length, MAX_PATH - length, quoteArgument ? u"\"%%1\"" : u"%%1");
}

// A class that also has an "open document" command gets the new command
// there too; the device's word processor and spreadsheet take their
// documents with -opendoc.
void UpdateOpenDocCommand(const WCHAR* className, const WCHAR* program, const WCHAR* command) {
  WCHAR keyPath[MAX_PATH];
  if (!ClassPath(keyPath, className, kOpenDocCommand) ||
      !ReadRegString(HKEY_CLASSES_ROOT, keyPath, nullptr, nullptr, 0))
    return;
  const WCHAR* name = program;
  // Dropping the folder lets "\Windows\pword.exe" and plain "pword.exe" match the same test below.
  if (_wcsnicmp(name, kWindowsFolderPrefix, kWindowsFolderPrefixLength) == 0)
    name += kWindowsFolderPrefixLength;
  if (_wcsnicmp(name, u"pword.exe", 9) != 0 && _wcsnicmp(name, u"pxl.exe", 7) != 0) {
    WriteDefault(keyPath, command);
    return;
  }
  WCHAR openDoc[MAX_PATH];
  const WCHAR* programFormat = wcschr(program, u' ') ? u"\"%s\" -opendoc %%1" : u"%s -opendoc %%1";
  if (swprintf(openDoc, MAX_PATH, programFormat, program) >= 0)
    WriteDefault(keyPath, openDoc);
}

}  // namespace

BOOL GetAssociatedExe(const WCHAR* fileOrExtension, WCHAR* programOut, BOOL* argQuotedOut) {
  // Cleared before the first check, so a caller finds an empty text after any failure.
  // argQuotedOut, by contrast, is written only once a command has been read.
  if (programOut)
    programOut[0] = 0;
  if (!fileOrExtension)
    return FALSE;
  WCHAR className[kClassChars];
  if (!ReadRegString(HKEY_CLASSES_ROOT, ExtensionOf(fileOrExtension), nullptr, className,
                     kClassChars) ||
      !className[0])
    return FALSE;
  WCHAR keyPath[MAX_PATH];
  WCHAR command[kCommandChars];
  if (!ClassPath(keyPath, className, kOpenCommand) ||
      !ReadRegString(HKEY_CLASSES_ROOT, keyPath, nullptr, command, kCommandChars) || !command[0])
    return FALSE;
  size_t length = wcslen(command);
  if (argQuotedOut)
    *argQuotedOut = command[length - 1] == u'"';
  if (!programOut)
    return TRUE;

  WCHAR program[kCommandChars];
  // In a quoted command the program ends at the closing quote: in "\A B\c.exe" %1 that quote is at
  // index 11, so 11 - 0 - 1 = 10 characters are copied. Without a closing quote the rest of the
  // command is taken. The copy is shorter than the command, so a buffer of the same size holds it.
  if (command[0] == u'"') {
    const WCHAR* end = wcschr(command + 1, u'"');
    size_t count = end ? static_cast<size_t>(end - command - 1) : length - 1;
    wcsncpy(program, command + 1, count);
    program[count] = 0;
  } else {
    size_t count = wcscspn(command, u" ");
    wcsncpy(program, command, count);
    program[count] = 0;
  }
  // A program without a leading backslash is given the Windows folder only if the file is really
  // there; otherwise the name is returned as registered.
  if (program[0] != u'\\') {
    WCHAR windows[MAX_PATH];
    if (!SHGetSpecialFolderPath(nullptr, windows, CSIDL_WINDOWS, FALSE))
      wcscpy(windows, kDefaultWindowsFolder);
    WCHAR inWindows[MAX_PATH];
    if (swprintf(inWindows, MAX_PATH, u"%s\\%s", windows, program) >= 0 &&
        FileExists(inWindows)) {
      wcscpy(programOut, inWindows);
      return TRUE;
    }
  }
  // A command may hold up to 283 characters, more than programOut takes, so a long program is cut
  // to 259 and the NUL set by hand.
  wcsncpy(programOut, program, MAX_PATH - 1);
  programOut[MAX_PATH - 1] = 0;
  return TRUE;
}

BOOL RegisterFileType(const WCHAR* extension, const WCHAR* program, BOOL ownClass,
                      const WCHAR* description, int iconIndex, BOOL quoteArgument,
                      const WCHAR* iconFile) {
  if (!extension || !program || !IsAcceptableProgram(program, iconFile))
    return FALSE;
  WCHAR ext[kBackupChars];
  // At most 47 characters pass. The longest class name is then 6 + 47 + 4 = 57 characters, which
  // fits className and the buffer UnregisterFileType reads it into.
  if (wcslen(ExtensionOf(extension)) >= kBackupChars - 16)
    return FALSE;
  wcscpy(ext, ExtensionOf(extension));
  _wcslwr(ext);
  const WCHAR* bareExt = ext[0] == u'.' ? ext + 1 : ext;
  WCHAR className[kBackupChars];
  swprintf(className, kBackupChars, ownClass ? kOwnClassFormat : kClassFormat, bareExt);

  // If the extension cannot be linked, the class is left untouched. The shared "<ext>file" class
  // is written without a backup, so UnregisterFileType refuses it.
  if (ownClass ? !PointExtensionAtOwnClass(ext, className) : !WriteDefault(ext, className))
    return FALSE;

  // One buffer serves the description, the icon and the command in turn, so each must be written
  // before the next is built. Without a description ".mp3" becomes "MP3 File".
  WCHAR text[MAX_PATH];
  if (description) {
    wcsncpy(text, description, MAX_PATH - 1);
    text[MAX_PATH - 1] = 0;
  } else {
    WCHAR upper[kBackupChars];
    wcscpy(upper, bareExt);
    _wcsupr(upper);
    swprintf(text, MAX_PATH, u"%s File", upper);
  }
  WriteDefault(className, text);

  WCHAR keyPath[MAX_PATH];
  // The minus sign makes the shell take the number as a resource ID, not as a position in the
  // file.
  swprintf(text, MAX_PATH, u"%s,-%d", iconFile ? iconFile : program, iconIndex);
  if (ClassPath(keyPath, className, u"\\DefaultIcon"))
    WriteDefault(keyPath, text);

  BuildCommand(text, program, quoteArgument);
  ClassPath(keyPath, className, u"\\Shell");
  WriteRegString(HKEY_CLASSES_ROOT, keyPath, nullptr, nullptr);
  ClassPath(keyPath, className, u"\\Shell\\Open");
  WriteRegString(HKEY_CLASSES_ROOT, keyPath, nullptr, nullptr);
  ClassPath(keyPath, className, kOpenCommand);
  // Only this write decides the result; a description or icon that could not be stored does not
  // count as failure.
  BOOL result = WriteDefault(keyPath, text);

  if (!ownClass)
    UpdateOpenDocCommand(className, program, text);
  return result;
}

BOOL UnregisterFileType(const WCHAR* extension) {
  if (!extension)
    return FALSE;
  const WCHAR* ext = ExtensionOf(extension);
  // Opened, never created: unregistering a type that is not there must
  // leave the registry as it was.
  RegKey key(ext, HKEY_CLASSES_ROOT);
  WCHAR current[kContentTypeChars];
  WCHAR backup[kBackupChars];
  if (!key.Open(nullptr, FALSE) || !key.QueryString(nullptr, current, kContentTypeChars) ||
      !BeginsWithOwnPrefix(current) || !key.QueryString(kClassBackup, backup, kBackupChars))
    return FALSE;

  BOOL result = FALSE;
  // The earlier class and content type go back into place, and their backup values are removed so
  // the key no longer looks registered.
  if (backup[0]) {
    result = key.SetString(nullptr, backup);
    WCHAR contentType[kContentTypeChars];
    if (key.QueryString(kTypeBackup, contentType, kContentTypeChars)) {
      key.SetString(kContentType, contentType);
      key.DeleteValue(kTypeBackup);
    }
    key.DeleteValue(kClassBackup);
    key.Close();
  } else {
    // No earlier class: the extension's key goes; its removal is the result.
    key.Close();
    result = RegDeleteKeyW(HKEY_CLASSES_ROOT, ext) == ERROR_SUCCESS;
  }
  // If the backup itself names a "Tarvo_" class, the extension points at it again, so no class is
  // deleted. Otherwise the name is rebuilt from the extension; its case does not matter, as
  // registry key names ignore case.
  if (!BeginsWithOwnPrefix(backup)) {
    WCHAR className[kBackupChars];
    if (swprintf(className, kBackupChars, kOwnClassFormat, ext[0] == u'.' ? ext + 1 : ext) >= 0)
      RegDeleteKeyW(HKEY_CLASSES_ROOT, className);
  }
  return result;
}
