// The skin element "filedir": a folder label (FolderLabelWindow) placed
// over the element's rectangle in its frame's window. It raises event 30
// when a folder is chosen for it. UI thread only.
#pragma once

#include "skin/SkinElement.h"

class SkinElementType;
class SkinNode;

// Events of the file elements to their listener (SkinElement::FireWideEvent).
enum FileElementEvent {
  kFolderChosen = 30,       // extra: the folder item
  kCurrentMoving = 51,      // value: path
  kCurrentMoved = 52,       // value: new path
  kFileActivated = 53,      // value: path
  kFolderEntered = 54,      // value: folder item
  kLabelEditStarts = 55,
  kLabelEditEnds = 56,
  kExportAsked = 57,        // value: the file the menu was opened for, or 0
  kPropertiesAsked = 58,    // value: the file the menu was opened for, or 0
  kFileRenamed = 59,        // value: new path, extra: old path
  kFileCopied = 60,         // value: new path, extra: source path
  kFileDeleting = 61,       // value: path
  kDeleteQuestion = 62,     // value: text buffer (MAX_PATH characters)
  kRenameAsked = 63,        // value: path buffer (in/out), extra: BOOL* handled
};

// Control id of the label window and the notifications its senders use.
constexpr UINT kFolderLabelId = 1028;
constexpr WORD kLabelBrowseRoot = 20;   // lParam: the window that gets 0x7FD1 with the root item
constexpr WORD kLabelFolderChosen = 21; // lParam: the folder item
constexpr UINT kShowFolderTree = 0x7FD1;  // lParam: the root item, borrowed during the send

// The rectangle of a file element: its position list of four numbers
// (left, top, right, bottom in the frame); false without one or without a
// frame window to put the element's window in.
bool ReadFileElementRect(SkinNode* node, SkinContainer* container, RECT* rect);

// The height of the file elements' font for CreateSystemFont: -11 per 176
// pixels of the shorter screen side, in border widths.
int FileElementFontHeight();

class FileDirElement final : public SkinElement {
 public:
  FileDirElement(SkinContext* context, SkinContainer* container) : SkinElement(context, container) {}
  ~FileDirElement() override;

  static bool HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Makes the label over rect (frame coordinates) and takes over the
  // previous skin's label; false when the window cannot be made.
  bool MakeLabel(const RECT& rect, SkinElement* previous);

  // The label's window, null when it is gone.
  HWND LabelWindow() const;

 private:
  HWND m_label = nullptr;  // the label deletes itself with its window
  HFONT m_font = nullptr;
};

SkinElementType* GetFileDirElementType();
