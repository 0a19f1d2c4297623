// The system's own error texts.

#include <windows.h>

namespace {

struct SystemText {
  DWORD code;
  const WCHAR* text;
};

// The codes the layer itself reports that programs show to people and
// that have no text of their own there.
constexpr SystemText kSystemTexts[] = {
    {ERROR_INVALID_FUNCTION, u"Incorrect function."},
    {ERROR_INVALID_HANDLE, u"The handle is invalid."},
    {ERROR_INVALID_DATA, u"The data is invalid."},
    {ERROR_NOT_READY, u"The device is not ready."},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
    {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
    {ERROR_DIRECTORY, u"The directory name is invalid."},
    {ERROR_TIMEOUT, u"This operation returned because the timeout period expired."},
};

}  // namespace

// --- FormatMessageW -----------------------------------------------------------
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, void*) {
  // Only system texts are served, into a buffer the caller supplies; a call without that flag, or
  // with a null or zero-sized buffer, fails before the search.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (const SystemText& entry : kSystemTexts) {
    if (entry.code != messageId)
      continue;
    DWORD length = static_cast<DWORD>(wcslen(entry.text));
    // The size counts characters and must also cover the terminating null: "Incorrect function."
    // has 19, so a size of 20 fits and 19 fails with nothing written.
    if (length >= size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    wcscpy(buffer, entry.text);
    // The length leaves out the null; no text in the table is empty, so a return of 0 means
    // failure.
    return length;
  }
  SetLastError(ERROR_MR_MID_NOT_FOUND);
  return 0;
}
