// The program's single failure channel. A layer that fails pushes one record
// and returns failure; the UI code that started the action shows the stack
// once (the newest message) or clears it. Reached through TheErrorStack.
#pragma once

#include <windows.h>

// Code of a record without a user message.
constexpr DWORD kNoErrorMessage = 0xFFFFFFFFu;

struct ErrorEntry {
  WCHAR file[MAX_PATH];  // converted from the pusher's 8-bit name; empty when none
  DWORD line;
  DWORD code;            // string id of the user message, or kNoErrorMessage
  WCHAR text[MAX_PATH];  // formatted detail; Show puts it below the message
};

class ErrorStackBase {
 public:
  virtual ~ErrorStackBase() = default;
  // title + " v%d.%d%d" of version (401 gives v4.01); without a title the
  // version text alone. The caption of the box Show opens.
  virtual void SetTitle(const WCHAR* title, int version) = 0;
  virtual void PushText(const char* file, int line, const WCHAR* format, ...) = 0;
  virtual void Push(const char* file, int line) = 0;
  virtual void PushCodeText(const char* file, int line, DWORD code, const WCHAR* format, ...) = 0;
  virtual void PushCode(const char* file, int line, DWORD code) = 0;
  // The newest record's code (kNoErrorMessage when it has none); 0 when empty.
  virtual DWORD GetLastCode() = 0;
  virtual void Clear() = 0;
  // Shows the newest message, with its record's detail on a line of its own,
  // in a box owned by owner, then clears. The lock
  // stays held while the box is open: pushes from other threads wait.
  virtual void Show(HWND owner) = 0;
};

class ErrorStack final : public ErrorStackBase {
 public:
  static constexpr int kMaxEntries = 8;

  ErrorStack();
  ~ErrorStack() override;

  void SetTitle(const WCHAR* title, int version) override;
  void PushText(const char* file, int line, const WCHAR* format, ...) override;
  void Push(const char* file, int line) override;
  void PushCodeText(const char* file, int line, DWORD code, const WCHAR* format, ...) override;
  void PushCode(const char* file, int line, DWORD code) override;
  DWORD GetLastCode() override;
  void Clear() override;
  void Show(HWND owner) override;

  // For tests: the number of records and one of them (1 = oldest).
  int Count();
  ErrorEntry Entry(int number);

 private:
  void PushRecord(const char* file, int line, DWORD code, const WCHAR* format, va_list arguments);

  CRITICAL_SECTION m_lock;
  WCHAR m_title[MAX_PATH];
  ErrorEntry m_entries[kMaxEntries];
  int m_count;
};

extern ErrorStackBase* TheErrorStack;
