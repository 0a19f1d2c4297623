// The main window's base: a top-level window of its own class with a
// soft-key bar, an optional tool bar and a client view laid out between
// them. Destroying it ends the program's message loop. UI thread only.
#pragma once

#include "foundation/MenuBar.h"
#include "foundation/Window.h"

// Notification code of the frame's tool bar.
constexpr UINT kToolBarNotify = static_cast<UINT>(-701);
// The menu command that ends the program.
constexpr UINT kExitCommand = 0xE141;

// A tool bar of the frame: what the frame needs of it is its window.
struct FrameToolBar {
  void* owner;
  HWND window;
};

class FrameWindow : public Window {
 public:
  FrameWindow() = default;
  ~FrameWindow() override;

  // Slot 1.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Slot 4: kExitCommand and IDCLOSE destroy the window.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Slot 7.
  void MoveToRect(const RECT& rect) override;
  // Slot 8: sets the icons and lays out the view.
  void OnCreated(CREATESTRUCTW* create) override;
  // Slot 14: WM_NOTIFY from the tool bar; sets *result to 0 and answers 0.
  virtual BOOL OnToolBarNotify(WPARAM wParam, NMHDR* header, LRESULT* result);
  // Slot 15: message 0x363 (nothing in the program sends it).
  virtual void HandleMessage363(WPARAM wParam, LPARAM lParam);

  // Registers className (icon iconTitleId of module, arrow cursor, white
  // background) and creates the window titled by string iconTitleId,
  // shown unless hidden.
  BOOL Create(HINSTANCE module, const WCHAR* className, UINT iconTitleId, UINT reserved, BOOL hidden);
  // Places the view over rect (null: the frame) above the soft-key bar and
  // the tool bar, and the tool bar under it.
  void LayoutView(const RECT* rect);

  void SetView(HWND view) { m_view = view; }
  HWND View() const { return m_view; }
  ::MenuBar& Bar() { return m_menuBar; }
  void SetToolBar(FrameToolBar* toolBar) { m_toolBar = toolBar; }

 protected:
  static constexpr int kClassNameChars = 48;

  ATOM m_classAtom = 0;
  WCHAR m_className[kClassNameChars + 1] = {};
  ::MenuBar m_menuBar;
  FrameToolBar* m_toolBar = nullptr;
  UINT m_iconTitleId = 0;
  HWND m_view = nullptr;

 private:
  HINSTANCE m_classModule = nullptr;
};
