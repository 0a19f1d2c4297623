// File-type registration under HKEY_CLASSES_ROOT for the association
// settings: pointing an extension (".mp3", with its dot) at the program,
// remembering what it pointed at before (values TarvoPVBackup and
// TarvoTypeBackup of the extension's key), and undoing it.
#pragma once

#include <windows.h>

// The program registered for a file's (or an extension's) type, from the
// open command of its class: programOut (MAX_PATH) gets the program, tried
// in the Windows folder first when it has no folder; argQuotedOut whether
// the command ends with a double quote. Either may be null.
BOOL GetAssociatedExe(const WCHAR* fileOrExtension, WCHAR* programOut, BOOL* argQuotedOut);

// Registers extension for program (an .exe): class "Tarvo_<ext>file" when
// ownClass (saving the earlier class and content type), else "<ext>file".
// Refused before anything is written when the program is a folder, a
// missing file, not an .exe, or the icon file is missing.
BOOL RegisterFileType(const WCHAR* extension, const WCHAR* program, BOOL ownClass,
                      const WCHAR* description, int iconIndex, BOOL quoteArgument,
                      const WCHAR* iconFile);

// Restores what RegisterFileType with ownClass saved. FALSE, and nothing
// touched, unless the extension points at a "Tarvo_" class with a backup.
BOOL UnregisterFileType(const WCHAR* extension);
