// The one message box in which every file operation of the library
// reports a failure ("Action Failed"), and the error texts it shows. The
// library does not use the error stack. UI thread only.
#pragma once

#include <windows.h>

constexpr int kErrorTextChars = 512;
// Codes of the library's own (beside the system's).
constexpr DWORD kErrorSourceInRom = 12007;
// A failure without a code of its own: always "Unknown error.".
constexpr DWORD kErrorUnknown = static_cast<DWORD>(-1);

// The text of a system error code into buffer: the library's own table,
// else the system's text, else "Unknown error.". 0.
int GetErrorText(DWORD code, WCHAR* buffer, int bufferChars);

// messageId formatted with path's name part (path may be null), the
// detail after a blank, and with ask "Press 'Yes' to continue." and Yes/No
// buttons. 1 when the user chose to continue (only when asking).
int ShowActionFailed(UINT messageId, const WCHAR* path, const WCHAR* detail, BOOL ask);

// The same box for an item that was done all the same (a part of it could
// not be: an encrypted file whose source stays): not counted as a failure.
void ShowActionFailedButDone(UINT messageId, const WCHAR* path);

// How many "Action Failed" boxes were shown so far (UI thread): a command
// tells by it whether an item failed, also when the user chose to go on.
DWORD ActionFailedCount();

// As ShowActionFailed with the detail of code: 0 means the thread's last
// error, and when that is 0 too there is no detail.
int ReportActionFailed(UINT messageId, const WCHAR* path, DWORD code, BOOL ask);
