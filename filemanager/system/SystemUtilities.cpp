// Paths, unique names, outside programs and formatting.

#include "filemanager/system/SystemUtilities.h"

#include <cstring>

namespace {

constexpr WCHAR kMailProgram[] = u"\\windows\\TMail.exe";
constexpr WCHAR kFallbackMailProgram[] = u"PMail.exe";
constexpr WCHAR kObexReceiveProgram[] = u"\\windows\\tobex.exe";
// Five digits at most, so the number and its NUL fit the eight characters MakeUniqueName keeps for
// it.
constexpr int kMaxUniqueTries = 99999;

void Clear(WCHAR* text) {
  if (text)
    text[0] = 0;
}

void CopyInto(WCHAR* target, const WCHAR* text) {
  if (target)
    wcscpy(target, text);
}

// True for a folder as well as a file; a query that fails for some other reason also counts as
// missing.
bool Exists(const WCHAR* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// On success the caller owns both handles in process and must close them.
bool StartProgram(const WCHAR* program, const WCHAR* arguments, PROCESS_INFORMATION* process) {
  std::memset(process, 0, sizeof *process);
  return CreateProcessW(program, const_cast<WCHAR*>(arguments), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        nullptr, process) != FALSE;
}

// Waits for a process, serving messages sent to this thread meanwhile so
// that other threads are not held up; false on time-out.
bool WaitServingSends(HANDLE process, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is still
    // 0x20, that is 32 ms.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs)
      return false;
    // Waits only for the time left, so a stream of sent messages cannot stretch the limit.
    DWORD result = MsgWaitForMultipleObjects(1, &process, FALSE, timeoutMs - elapsed, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0)
      return true;
    // With one handle, index 1 means that a message arrived; other results are failures or the
    // time-out.
    if (result != WAIT_OBJECT_0 + 1)
      return false;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // serves the sent messages
  }
}

}  // namespace

int SplitPath(const WCHAR* path, WCHAR* folder, WCHAR* name, WCHAR* extension) {
  // The outputs are cleared before path is read, so none of them may be path's own buffer.
  Clear(folder);
  Clear(name);
  Clear(extension);
  if (!path)
    return 0;
  WCHAR copy[MAX_PATH];
  wcsncpy(copy, path, MAX_PATH - 1);
  copy[MAX_PATH - 1] = 0;
  WCHAR* separator = wcsrchr(copy, u'\\');
  // Looking only behind the last separator keeps a dot in a folder name out of it: "\a.b\c" has no
  // extension.
  WCHAR* dot = wcsrchr(separator ? separator : copy, u'.');
  if (dot) {
    CopyInto(extension, dot + 1);
    *dot = 0;
  }
  if (separator) {
    *separator = 0;
    CopyInto(name, separator + 1);
    CopyInto(folder, copy);
  } else {
    CopyInto(name, copy);
  }
  return 1;
}

int MakeUniqueName(const WCHAR* folder, const WCHAR* base, const WCHAR* extension, WCHAR* out) {
  if (!folder || !extension || !out)
    return 0;
  out[0] = 0;
  if (!base || wcspbrk(base, u"*?"))
    return 0;  // a pattern in the name would match other files
  // The root already ends in its separator; a second one would double it.
  const WCHAR* separator = wcscmp(folder, u"\\") == 0 ? u"" : u"\\";
  for (int attempt = 0; attempt <= kMaxUniqueTries; ++attempt) {
    WCHAR number[8] = {};
    if (attempt > 0)
      wsprintfW(number, u"%02d", attempt);
    WCHAR pattern[MAX_PATH + 16];
    int length = swprintf(pattern, MAX_PATH + 16, u"%s%s%s%s.*", folder, separator, base, number);
    // The length without "*" plus the extension must leave room for the NUL: "\docs\a.*" has 9
    // characters, so with "txt" the path takes 8 + 3 = 11.
    if (length <= 0 || static_cast<size_t>(length) - 1 + wcslen(extension) >= MAX_PATH)
      return 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      continue;
    }
    pattern[length - 1] = 0;  // the closing "*" becomes the extension
    wcscpy(out, pattern);
    wcscat(out, extension);
    return 1;
  }
  return 0;
}

int StartMail(HWND, const WCHAR* path) {
  WCHAR arguments[MAX_PATH + 32] = {};
  if (path) {
    // At most 259 characters of path, 9 before it, 2 after it, the closing option's 4 and the NUL
    // make 275, within the 292 of the buffer.
    if (wcschr(path, u'"') || wcslen(path) >= MAX_PATH)
      return 0;  // a quote would end the argument early
    wsprintfW(arguments, u"-attach \"%s\" ", path);
  }
  wcscat(arguments, u"-OId");
  PROCESS_INFORMATION process;
  if (!StartProgram(Exists(kMailProgram) ? kMailProgram : kFallbackMailProgram, arguments, &process))
    return 0;
  // Closing the handles does not end the program; nobody waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

int RunObexReceive(HWND) {
  PROCESS_INFORMATION process;
  if (!Exists(kObexReceiveProgram) || !StartProgram(kObexReceiveProgram, u"", &process))
    return 0;
  // After a time-out the program goes on running; only the handles are given up.
  bool ended = WaitServingSends(process.hProcess, kObexReceiveTimeoutMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended ? 1 : 0;
}

int EmptySend(HWND) {
  return 0;
}

BOOL FormatVolume(const WCHAR* cardName) {
  if (!cardName || !*cardName || wcspbrk(cardName, u"\\/"))
    return FALSE;
  WCHAR volume[MAX_PATH];
  // The six characters around the name and the NUL must fit: "Storage Card" becomes "\Storage
  // Card\Vol:".
  if (wcslen(cardName) + 6 >= MAX_PATH)
    return FALSE;
  wsprintfW(volume, u"\\%s\\Vol:", cardName);
  HANDLE device = CreateFileW(volume, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE)
    return FALSE;
  DWORD returned = 0;
  BOOL formatted = DeviceIoControl(device, IOCTL_DISK_FORMAT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr);
  CloseHandle(device);
  return formatted;
}

BOOL IsDotsOnlyName(const WCHAR* name) {
  if (!name || !name[0])
    return FALSE;
  for (; *name; ++name) {
    if (*name != u'.')
      return FALSE;
  }
  return TRUE;
}

// The name must not be null, unlike in IsDotsOnlyName; an empty one gives FALSE.
BOOL HasBadNameCharacter(const WCHAR* name) {
  static const WCHAR kBadNameCharacters[] = u"/\\:*?\"<>|";
  for (; *name; ++name) {
    if (wcschr(kBadNameCharacters, *name))
      return TRUE;
  }
  return FALSE;
}
