// Dialogs of the framework: made from a dialog template of resInstance,
// modal with a message loop of their own (DoModal) or modeless, laid out
// full screen with a soft-key bar, with the Back key and helpers that move
// and stretch groups of controls when the screen size changes.
// UI thread only.
#pragma once

#include "foundation/ResourceStrings.h"
#include "foundation/Window.h"

// Commands and controls the framework knows.
constexpr UINT kDoneCommand = 702;        // the soft-key bar's "Done": counts as IDOK
constexpr int kFirstSeparatorId = 720;    // separator lines 720 ... 724, stretched by Layout
constexpr int kLastSeparatorId = 724;
constexpr WPARAM kRotationReset = 0x3002;  // WM_SETTINGCHANGE after the screen turned

// Modes of MoveControls and StretchControls: vertical in the low four bits,
// horizontal in the next four.
constexpr UINT kPlaceTop = 0x01;          // dialog top + dy
constexpr UINT kPlaceBottom = 0x02;       // group bottom at dialog bottom - dy
constexpr UINT kPlaceMiddle = 0x03;       // centred vertically
constexpr UINT kPlaceTopOf = 0x04;        // the top of control dy
constexpr UINT kPlaceBottomOf = 0x05;     // group bottom at the bottom of control dy
constexpr UINT kPlaceLeft = 0x10;         // dialog left + dx
constexpr UINT kPlaceRight = 0x20;        // group right at dialog right - dx
constexpr UINT kPlaceCentre = 0x30;       // centred horizontally
constexpr UINT kPlaceLeftOf = 0x40;       // the left of control dx
constexpr UINT kPlaceRightOf = 0x50;      // group right at the right of control dx

class Dialog : public Window {
 public:
  Dialog(UINT resId, HWND parent, HINSTANCE module = ResourceInstance);
  ~Dialog() override;

  // Slot 1: the dialog procedure (0: not handled).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Slot 4: 1, 2 and 8 end the dialog with that result; 702 counts as 1.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Slot 10.
  BOOL OnInitDialog() override;
  // Slot 14: stretches the separator lines 720 ... 724 across the screen.
  virtual void Layout();
  // Slot 15: runs the dialog modally; its result, or -1 when it could not
  // be made.
  virtual int DoModal();
  // Slot 16: ends a modal dialog (its loop destroys the window) or destroys
  // a modeless one.
  virtual BOOL EndDialog(int result);

  // Makes the dialog without showing it and without a loop; the caller
  // runs its loop.
  BOOL CreateModeless();
  // Full screen above a soft-key bar from menu-bar resource menuBarId (0:
  // none) whose Back key comes as WM_HOTKEY. Call from OnInitDialog.
  BOOL InitFullScreen(UINT menuBarId);
  // Gives the item the shared bold font; 0 when there is no such item.
  BOOL SetItemBold(int itemId);
  // An up-down control buddied to buddy (style | WS_VISIBLE | UDS_HORZ |
  // UDS_ARROWKEYS | UDS_SETBUDDYINT), 10 x 10 at 0,0 until laid out.
  HWND CreateUpDown(HWND buddy, int id, DWORD style);

  // Lays the dialog out again (and fits its scroll bar), for texts that
  // changed their number of lines.
  void Relayout() { LayoutToFit(); }

  // Moves (or stretches) a zero-terminated list of controls as one group;
  // see the kPlace modes. 1 when something moved, 0 when nothing did or no
  // control of the list exists; a null list answers 1.
  BOOL MoveControls(UINT mode, int dx, int dy, const int* itemIds);
  BOOL MoveControl(UINT mode, int dx, int dy, int itemId);
  BOOL StretchControls(UINT mode, int dx, int dy, const int* itemIds);
  BOOL StretchControl(UINT mode, int dx, int dy, int itemId);

  int Result() const { return m_result; }

 protected:
  // The dialog's control with this id; null when there is none.
  HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
  // For dialogs whose Layout stacks controls from the top: when they run
  // below the client area the dialog gets a vertical scroll bar, scrolls
  // the focused control into view and scrolls on at its first and last
  // field. Call from the constructor.
  void ScrollWhenTooHigh() { m_scrollWhenTooHigh = true; }
  // For templates drawn in the layout units of a 240-wide screen: before
  // the dialog is first sized, every control moves from dialog units to
  // those units in pixels (LayoutScale), so that the design keeps its
  // proportions at every screen size. Call from the constructor.
  void TemplateInLayoutUnits() { m_templateInLayoutUnits = true; }
  // Puts every control of the template back where the template places it,
  // in layout units: for layouts that start from the design each time.
  void PlaceTemplateInLayoutUnits() const;

  static constexpr UINT kModal = 0x1;
  static constexpr UINT kEnded = 0x2;

  HWND m_parent;
  UINT m_resId;
  UINT m_flags = 0;
  int m_result = -1;
  UINT m_keepEnter = 1;
  SIZE m_lastClientSize = {-1, -1};

 private:
  const DLGTEMPLATE* LoadTemplate() const;
  // The group's bounding box and the dialog's box (bottom above the soft
  // keys), both on the screen; false when no control of the list exists.
  bool GroupBoxes(const int* itemIds, RECT* group, RECT* dialog) const;
  int NewStart(UINT place, int delta, const RECT& group, const RECT& dialog, bool vertical) const;
  // Moves every existing control of the list by (moveX, moveY) and makes it
  // growX wider and growY taller.
  void AdjustControls(const int* itemIds, int moveX, int moveY, int growX, int growY) const;

  // Layout, then (with ScrollWhenTooHigh) the scroll bar the controls need
  // and the scroll position kept.
  void LayoutToFit();
  // Sets the scroll range from the controls' height; the bar shows or hides
  // as it asks.
  void SetScrollRangeToContent();
  int ContentHeight() const;
  // Moves every control by dy pixels.
  void ShiftControls(int dy) const;
  void ScrollTo(int position);
  void OnScroll(WPARAM wParam);
  // Scrolls the focused control into view when the focus moved.
  void RevealFocus();
  // Up and Down on a control that leaves them to the dialog move the focus
  // to the previous or next field; at the first or last one, or in a
  // dialog with no field at all, they scroll. False when the key is not for
  // the dialog.
  bool MoveFocusByArrow(const MSG& msg);
  void ScrollByLine(bool up);
  bool Scrolls() const;  // has its vertical scroll bar
  void ScrollLinesToShow(HWND field);


  bool m_scrollWhenTooHigh = false;
  bool m_templateInLayoutUnits = false;
  bool m_fitting = false;       // LayoutToFit runs: the bar's WM_SIZE waits
  int m_scrollOffset = 0;       // the controls are this many pixels higher
  HWND m_revealedFocus = nullptr;
};

// Where a scroll of the window's vertical bar (wParam of WM_VSCROLL) goes
// from position, with steps of line and pages of the client's height;
// clamping is the caller's.
int ScrollBarTarget(HWND window, WPARAM wParam, int position, int line);

// Compares the window's client size with *lastSize, stores it and tells
// whether it changed.
BOOL ClientSizeChanged(HWND window, SIZE* lastSize);
// The item's top-left corner in the dialog's client coordinates.
void GetControlOrigin(HWND dialog, HWND item, POINT* origin);
