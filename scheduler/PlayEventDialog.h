// Dialog 1010 "Play event properties": the file a scheduled event plays,
// typed in or chosen with "Browse".
#pragma once

#include "foundation/Dialog.h"

class CodecRegistry;

class PlayEventDialog : public Dialog {
 public:
  // path: the action's path, copied.
  PlayEventDialog(HWND parent, const WCHAR* path);

  // The edited path (the initial one until Done).
  const WCHAR* Path() const { return m_path; }

  // The open dialog's filter: "Audio Formats", its 0, then "*.<ext>;" for
  // every extension of every decoder of registry in its order, then two
  // 0s. A new[] buffer of *chars units, sized to fit, that the caller
  // deletes; null without a registry or memory.
  static WCHAR* BuildFilter(CodecRegistry* registry, size_t* chars);
  // Lets the user pick the file; FALSE when no file was chosen.
  BOOL Browse();

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  WCHAR m_path[MAX_PATH];
};
