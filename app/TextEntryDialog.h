// A one-line text entry with a title and a prompt (renaming a file). The
// entered text is handed out only after Done. UI thread only.
#pragma once

#include "foundation/Dialog.h"

class TextEntryDialog : public Dialog {
 public:
  // title and prompt may be null; initialText (may be null) is copied, at
  // most 259 characters.
  TextEntryDialog(HWND parent, const WCHAR* title, const WCHAR* prompt, const WCHAR* initialText);
  ~TextEntryDialog() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

  // Copies the entered text into buffer (MAX_PATH characters); FALSE, and
  // nothing copied, unless the dialog ended with Done.
  BOOL GetText(WCHAR* buffer) const;

 private:
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }

  WCHAR* m_title;   // owned, may be null
  WCHAR* m_prompt;  // owned, may be null
  WCHAR m_text[MAX_PATH] = {};
  BOOL m_done = FALSE;
};
