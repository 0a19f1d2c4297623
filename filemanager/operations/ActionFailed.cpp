// The "Action Failed" box.

#include "filemanager/operations/ActionFailed.h"

#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

// Turns error codes into text and shows them in a message box. ReportActionFailed settles the
// code, fetches its text with GetErrorText and hands both to ShowActionFailed, which counts the
// failure and opens the box. ShowActionFailedButDone opens the same box without counting. The
// count is not reset here, so a caller compares its values before and after a step.
constexpr int kMessageChars = 1024;
constexpr int kCaptionChars = 32;

struct ErrorText {
  DWORD code;
  UINT stringId;
};

// Ids without a default text (4446-4452, 4454) give an empty detail
// unless a language module has one.
constexpr ErrorText kErrorTexts[] = {
    {2, 4404},    {3, 4406},    {4, 4408},    {5, 4409},    {6, 4410},    {7, 4411},    {8, 4412},
    {14, 4413},   {15, 4414},   {16, 4415},   {18, 4416},   {19, 4417},   {20, 4418},   {21, 4419},
    {22, 4420},   {26, 4421},   {29, 4422},   {30, 4423},   {32, 4444},   {38, 4424},   {39, 4455},
    {50, 4452},   {67, 4447},   {80, 4426},   {82, 4427},   {85, 4428},   {86, 4445},   {111, 4429},
    {112, 4455},  {123, 4430},  {144, 4431},  {145, 4432},  {146, 4433},  {147, 4434},  {161, 4435},
    {167, 4436},  {170, 4448},  {183, 4437},  {206, 4438},  {208, 4439},  {267, 4440},  {1200, 4446},
    {1202, 4450}, {1203, 4451}, {1222, 4452}, {1223, 4449}, {2250, 4454}, {2404, 4453}, {12004, 4443},
    {12005, 4443}, {12006, 4405}, {12007, 4441},
};

}  // namespace

// Returns 0 on every path, so the result does not tell whether a text was found; only the buffer
// does.
int GetErrorText(DWORD code, WCHAR* buffer, int bufferChars) {
  if (!buffer || bufferChars <= 0)
    return 0;
  buffer[0] = 0;
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) {
      // A code in the table ends the search even if its string is empty; the system's text is not
      // tried.
      LoadResString(entry.stringId, buffer, bufferChars);
      return 0;
    }
  }
  // System messages may contain inserts such as %1; none are passed, so they must be left
  // unexpanded.
  if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                      static_cast<DWORD>(bufferChars), nullptr))
    LoadResString(IDS_ERR_UNKNOWN, buffer, bufferChars);
  return 0;
}

namespace {

DWORD s_shown = 0;

// The "Action Failed" box itself.
int ShowActionFailedBox(UINT messageId, const WCHAR* path, const WCHAR* detail, BOOL ask) {
  // Clears the thread's last error, so a caller that needs the code must read it first, as
  // ReportActionFailed does.
  SetLastError(0);
  WCHAR format[kMessageChars];
  WCHAR text[kMessageChars + 1];
  LoadResString(messageId, format, kMessageChars);
  int written = _snwprintf(text, kMessageChars, format, path ? NamePartOrPath(path) : u"");
  // _snwprintf returns a negative number for a cut text and adds no NUL when exactly 1024
  // characters fit; both cases end the text at index 1024, the extra element.
  text[written >= 0 && written < kMessageChars ? written : kMessageChars] = 0;
  size_t length = wcslen(text);
  // Needs room for the blank and at least one character. With 1000 characters in place, the blank
  // goes to index 1000 and up to 23 characters of detail follow.
  if (detail && detail[0] && length + 1 < kMessageChars) {
    text[length++] = u' ';
    wcsncpy(text + length, detail, kMessageChars - length);
    text[kMessageChars] = 0;
  }
  if (ask) {
    WCHAR tail[kSharedTextBufferChars];
    LoadResString(IDS_FM_PRESS_YES, tail, kSharedTextBufferChars);
    length = wcslen(text);
    wcsncpy(text + length, tail, kMessageChars - length);
    text[kMessageChars] = 0;
  }
  WCHAR caption[kCaptionChars + 1];
  LoadResString(IDS_FM_ACTION_FAILED, caption, kCaptionChars + 1);
  UINT type = (ask ? MB_YESNO : MB_OK) | MB_ICONEXCLAMATION | MB_TOPMOST;
  int answer = MessageBoxW(GetActiveWindow(), text, caption, type);
  return ask && answer == IDYES ? 1 : 0;
}

}  // namespace

DWORD ActionFailedCount() {
  return s_shown;
}

int ShowActionFailed(UINT messageId, const WCHAR* path, const WCHAR* detail, BOOL ask) {
  // Counted before the box opens, so the number already includes it while the user is answering.
  ++s_shown;
  return ShowActionFailedBox(messageId, path, detail, ask);
}

void ShowActionFailedButDone(UINT messageId, const WCHAR* path) {
  ShowActionFailedBox(messageId, path, nullptr, FALSE);
}

int ReportActionFailed(UINT messageId, const WCHAR* path, DWORD code, BOOL ask) {
  // Read before any other call here can change it.
  if (code == 0)
    code = GetLastError();
  WCHAR detail[kErrorTextChars];
  detail[0] = 0;
  if (code != 0)
    GetErrorText(code, detail, kErrorTextChars);
  return ShowActionFailed(messageId, path, detail, ask);
}
