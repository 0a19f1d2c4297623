// The window framework's base: an object bound to a platform window through
// the window's user data (GWL_USERDATA), with every message routed through
// CommonWindowProc to the object's virtual WindowProc. UI thread only.
//
// An object lives longer than its window: it is bound in WM_CREATE,
// WM_INITDIALOG or Attach, and unbound after WM_DESTROY (plain windows
// through the private message kDetachMessage, after which OnDetached runs;
// an object may delete itself there).
#pragma once

#include <windows.h>

class PopupMenu;

// Sent to a window after its WM_DESTROY: the object unbinds itself.
constexpr UINT kDetachMessage = 0x7FFF;

// Flags of Window::GetCommandState.
constexpr int kCommandStateUnchanged = -1;
constexpr int kCommandEnable = 0x1;
constexpr int kCommandGray = 0x2;
constexpr int kCommandCheck = 0x4;
constexpr int kCommandUncheck = 0x8;
constexpr int kCommandDelete = 0x10000000;

// Where OnNotify stores its reply while the framework answers WM_NOTIFY:
// one word for plain windows, one for dialogs.
extern LRESULT g_windowNotifyResult;
extern LRESULT g_dialogNotifyResult;

// The window procedure of every framework window and the dialog procedure
// of every framework dialog.
LRESULT CALLBACK CommonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Slot 0: after the window was destroyed and the object unbound.
  virtual void OnDetached();
  // Slot 1: the routing of every message (see Window.cpp).
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Slot 2: WM_NOTIFY; true when handled, *result is the reply.
  virtual BOOL OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result);
  // Slot 3: WM_SETTINGCHANGE (dialogs); 1 by default.
  virtual LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
  // Slot 4: WM_COMMAND; true when handled.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // Slot 5: the state of a command's menu item (kCommand* flags), or
  // kCommandStateUnchanged; *position is the item's place in menu, which the
  // handler may change. menu does not own its menu.
  virtual int GetCommandState(UINT commandId, int* position, PopupMenu* menu);
  // Slot 6: WM_INITMENUPOPUP: asks GetCommandState for every item.
  virtual void UpdateMenu(HMENU menu);
  // Slot 7: for derived windows; the framework never calls it.
  virtual void MoveToRect(const RECT& rect);
  // Slot 8: after OnCreate returned 0 in WM_CREATE.
  virtual void OnCreated(CREATESTRUCTW* create);
  // Slot 9: 0 goes on, -1 aborts the creation; create is null when attaching.
  virtual int OnCreate(CREATESTRUCTW* create);
  // Slot 10: WM_INITDIALOG.
  virtual BOOL OnInitDialog();
  // Slot 11: WM_DESTROY; destroys the owned child.
  virtual void OnDestroy();
  // Slot 12: binds the object to a control of a dialog.
  virtual BOOL AttachDlgItem(int itemId, HWND dialog);
  // Slot 13.
  virtual ~Window() = default;

  // Creates a window of className with the object as its creation
  // parameter; a null rect means position 0,0 and the default size. A class
  // of another procedure is bound with Attach.
  BOOL Create(const WCHAR* className, DWORD style, const RECT* rect, HINSTANCE module, HWND parent, UINT id);
  // Subclasses an existing window: its procedure becomes CommonWindowProc,
  // the old one handles what the object leaves. Fails for a null or dead
  // window, or when OnCreate refuses (the window is then destroyed).
  BOOL Attach(HWND window);
  // The window's font, made bold or normal and sizeSteps border widths
  // larger; the caller deletes it.
  HFONT CreateDerivedFont(BOOL bold, int sizeSteps, BOOL clearType);
  // Loads icon iconId from resInstance in the small and the large size and
  // gives both to the window (WM_SETICON).
  void SetIcons(UINT iconId);

  HWND Handle() const { return m_hwnd; }

 protected:
  friend LRESULT CALLBACK CommonWindowProc(HWND, UINT, WPARAM, LPARAM);

  // The procedure that handles what the object leaves.
  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC m_prevWndProc = nullptr;
  HWND m_ownedChild = nullptr;
  HINSTANCE m_resInstance = nullptr;
  HWND m_hwnd = nullptr;
};
