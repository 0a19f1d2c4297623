// The edit box over an item's label while the user renames it (list and
// tree views). The edit is the owner's child; it tells the owner with
// WM_COMMAND (its id kLabelEditId): kLabelCommit for Enter and when it loses
// the focus, kLabelCancel for Escape. The owner then calls Close.
#pragma once

#include <windows.h>

#include <string>

namespace platform::commctrl {

constexpr int kLabelEditId = 1;
constexpr WORD kLabelCommit = 0x7001;
constexpr WORD kLabelCancel = 0x7002;

class LabelEditor {
 public:
  // Opens the edit over rect with the text (all of it selected; cut to
  // limit characters, as many as the user can type) and gives it the
  // focus; false when it cannot be made.
  bool Open(HWND owner, const RECT& rect, const std::u16string& text, HFONT font, int limit);
  // Takes the text and destroys the edit; false when none was open.
  bool Close(std::u16string* text);
  HWND Edit() const { return m_edit; }
  bool IsOpen() const { return m_edit != nullptr; }
  // Whether a WM_COMMAND came from this edit, and what it asks for.
  bool IsCommand(WPARAM wParam, LPARAM lParam, bool* commit) const;

 private:
  HWND m_edit = nullptr;
  int m_limit = 0;
};

}  // namespace platform::commctrl
