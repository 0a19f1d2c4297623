// The label over the file list that shows the folder the list shows: the
// folder's icon and its path, shortened from the left to fit. It keeps the
// folder's item; the path is its window text. When its window is
// destroyed it deletes itself. UI thread only.
#pragma once

#include "foundation/Window.h"

#include <commctrl.h>

struct ShellItem;

// Messages of the label.
constexpr UINT kLabelGetFolder = 0x7FD3;  // lParam: ShellItem** that receives the folder (the label keeps it)
constexpr UINT kLabelSetFolder = 0x7FD4;  // lParam: a folder item the label takes over
constexpr UINT kLabelAnswerOne1 = 0x7FCF;
constexpr UINT kLabelAnswerOne2 = 0x7FF3;

// The path cut to the first tail that starts at a '\' and fits maxWidth
// together with the "..." put before a cut path (or to its last component
// when none does).
void ShortenFolderPath(HDC dc, const WCHAR* path, int maxWidth, WCHAR* out, int outChars);

class FolderLabelWindow final : public Window {
 public:
  // A new label window over rect in parent; null when it cannot be made.
  static FolderLabelWindow* Create(HWND parent, const RECT& rect, UINT id);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  const ShellItem* Folder() const { return m_folder; }

 protected:
  void OnDetached() override;

 private:
  FolderLabelWindow() = default;
  ~FolderLabelWindow() override;

  void TakeFolder(ShellItem* folder);
  LRESULT GetText(WCHAR* buffer, int chars) const;
  void Paint();

  ShellItem* m_folder = nullptr;
  HFONT m_font = nullptr;  // not owned
  HIMAGELIST m_images = nullptr;
  int m_imageIndex = 0;
};
