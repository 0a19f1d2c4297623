// The base of the library's two confirmation dialogs: a full-screen dialog
// with a soft-key bar of yes, no, yes for all, no for all and cancel. Its
// results: kConfirmYes, kConfirmNo, kConfirmCancel. UI thread only.
#pragma once

#include "foundation/Dialog.h"

constexpr int kConfirmYes = 2;
constexpr int kConfirmNo = 8;
constexpr int kConfirmCancel = 1;

class ConfirmDialog : public Dialog {
 public:
  ConfirmDialog(UINT resId, HWND parent, DWORD question);

  // Yes, no (each also for all) and cancel end the dialog; about a file in
  // ROM only no and cancel work.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void UpdateMenu(HMENU menu) override;
  BOOL OnInitDialog() override;
  // The texts stretch to the right margin.
  void Layout() override;

  BOOL ForAll() const { return m_forAll; }

 protected:
  // Puts texts into the forms that fit the controls' widths, before the
  // rows grow to the lines their texts need.
  virtual void FitTexts() {}

  DWORD m_question;
  BOOL m_forAll = FALSE;
};

// A shared icon of the program's resources (not to be destroyed).
HICON LoadConfirmIcon(UINT iconId);
// Puts icon (when there is one) on the dialog's static control itemId.
void SetStaticIcon(HWND dialog, int itemId, HICON icon);

// Shows text in window, at most maxChars characters of it: a longer text is
// cut to its tail, from the first '\' or '/' in that tail, after "...".
void SetWindowTextTail(HWND window, const WCHAR* text, int maxChars);
// That form of text, into out (outChars).
void TextTail(const WCHAR* text, int maxChars, WCHAR* out, int outChars);
