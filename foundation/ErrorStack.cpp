/*
 * Keeps up to eight failure records, oldest first, and shows the newest one that carries a message
 * code. The push methods differ only in what they supply; PushRecord formats it into the fixed
 * buffers of one entry. One critical section guards the title, the records and the count. Show and
 * Clear empty the stack by resetting the count alone, so old records stay in memory until they are
 * overwritten.
 */
#include "foundation/ErrorStack.h"

#include "foundation/ResourceStrings.h"

#include <cstring>

#include <vocel/scopedlock.h>

namespace {

constexpr WCHAR kInternalError[] = u"Internal error!";
constexpr WCHAR kUnknownError[] = u"Unknown error!";
constexpr size_t kMaxTextChars = MAX_PATH - 1;

// Converts at most 259 bytes. Given an explicit length, MultiByteToWideChar writes no terminator,
// so the last line adds it; a failed conversion leaves an empty string.
void ConvertFileName(const char* file, WCHAR* out) {
  out[0] = 0;
  if (!file)
    return;
  int length = static_cast<int>(strnlen(file, kMaxTextChars));
  int converted = length ? MultiByteToWideChar(CP_ACP, 0, file, length, out, kMaxTextChars) : 0;
  out[converted > 0 ? converted : 0] = 0;
}

void FormatText(const WCHAR* format, va_list arguments, WCHAR* out) {
  out[0] = 0;
  if (!format || !*format)
    return;
  int written = _vsnwprintf(out, kMaxTextChars, format, arguments);
  // _vsnwprintf returns a negative number when the text does not fit and writes no terminator at
  // exactly 259 characters; both cases are closed at index 259, the last of the buffer.
  out[written >= 0 && static_cast<size_t>(written) < kMaxTextChars ? written : kMaxTextChars] = 0;
}

}  // namespace

static ErrorStack s_errorStack;
ErrorStackBase* TheErrorStack = &s_errorStack;

ErrorStack::ErrorStack() : m_count(0) {
  InitializeCriticalSection(&m_lock);
  m_title[0] = 0;
  memset(m_entries, 0, sizeof m_entries);
}

ErrorStack::~ErrorStack() { DeleteCriticalSection(&m_lock); }

void ErrorStack::SetTitle(const WCHAR* title, int version) {
  device::ScopedLock lock(&m_lock);
  WCHAR versionText[32];
  swprintf(versionText, 32, u"v%d.%d%d", version / 100, (version % 100) / 10, version % 10);
  if (title && *title)
    swprintf(m_title, MAX_PATH, u"%s %s", title, versionText);
  else
    wcscpy(m_title, versionText);
}

void ErrorStack::PushRecord(const char* file, int line, DWORD code, const WCHAR* format,
                            va_list arguments) {
  device::ScopedLock lock(&m_lock);
  // A full stack keeps its seven oldest records and always the newest.
  if (m_count < kMaxEntries)
    ++m_count;
  // With eight records held, m_count stays 8 and a ninth push overwrites m_entries[7].
  ErrorEntry& entry = m_entries[m_count - 1];
  ConvertFileName(file, entry.file);
  entry.line = static_cast<DWORD>(line);
  entry.code = code;
  FormatText(format, arguments, entry.text);
}

void ErrorStack::PushText(const char* file, int line, const WCHAR* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PushRecord(file, line, kNoErrorMessage, format, arguments);
  va_end(arguments);
}

void ErrorStack::Push(const char* file, int line) {
  // Never read: with a null format FormatText returns before it touches the arguments.
  va_list none{};
  PushRecord(file, line, kNoErrorMessage, nullptr, none);
}

void ErrorStack::PushCodeText(const char* file, int line, DWORD code, const WCHAR* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PushRecord(file, line, code, format, arguments);
  va_end(arguments);
}

void ErrorStack::PushCode(const char* file, int line, DWORD code) {
  va_list none{};
  PushRecord(file, line, code, nullptr, none);
}

DWORD ErrorStack::GetLastCode() {
  device::ScopedLock lock(&m_lock);
  return m_count ? m_entries[m_count - 1].code : 0;
}

void ErrorStack::Clear() {
  device::ScopedLock lock(&m_lock);
  m_count = 0;
}

// The message names what failed in the detail of its record ("Cannot create
// encoder!" and the encoder's name): the detail follows on a line of its own.
void ErrorStack::Show(HWND owner) {
  device::ScopedLock lock(&m_lock);
  if (m_count == 0)
    return;
  WCHAR text[kSharedTextBufferChars + 1 + MAX_PATH];
  wcscpy(text, kInternalError);
  // Records without a message code are passed over, so one pushed later does not hide an older
  // message. When no record has a code, the box shows kInternalError without any detail.
  for (int i = m_count - 1; i >= 0; --i) {
    if (m_entries[i].code == kNoErrorMessage)
      continue;
    LoadResString(m_entries[i].code, SharedTextBuffer, kSharedTextBufferChars);
    wcscpy(text, SharedTextBuffer[0] ? SharedTextBuffer : kUnknownError);
    if (m_entries[i].text[0]) {
      wcscat(text, u"\n");
      wcscat(text, m_entries[i].text);
    }
    break;
  }
  MessageBoxW(owner, text, m_title, MB_ICONHAND);
  m_count = 0;
}

int ErrorStack::Count() {
  device::ScopedLock lock(&m_lock);
  return m_count;
}

ErrorEntry ErrorStack::Entry(int number) {
  device::ScopedLock lock(&m_lock);
  // Zeroed first, so a number outside 1 to m_count gives an empty record.
  ErrorEntry entry{};
  if (number >= 1 && number <= m_count)
    entry = m_entries[number - 1];
  return entry;
}
