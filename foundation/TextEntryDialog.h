// A one-line text entry with a title and a prompt (renaming a file). The
// entered text is handed out only after Done. UI thread only.
#pragma once

#include "foundation/Dialog.h"

class TextEntryDialog : public Dialog {
 public:
  // title, prompt and initialText may be null; each is copied, at most 259
  // characters.
  TextEntryDialog(HWND parent, const WCHAR* title, const WCHAR* prompt, const WCHAR* initialText);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

  // Copies the entered text into buffer (MAX_PATH characters); FALSE, and
  // nothing copied, unless the dialog ended with Done.
  BOOL GetText(WCHAR* buffer) const;

 private:
  WCHAR m_title[MAX_PATH] = {};   // empty: the template's
  WCHAR m_prompt[MAX_PATH] = {};
  WCHAR m_text[MAX_PATH] = {};
  BOOL m_done = FALSE;
};
