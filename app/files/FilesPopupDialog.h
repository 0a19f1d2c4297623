// The files popup: shows the skin's files frame (the file list and its
// folder label) full screen, for skins that keep the list in a frame of its
// own. Its soft keys are Browse and the list's file commands; what the
// files view does not handle ends the dialog as usual. UI thread only.
#pragma once

#include "foundation/Dialog.h"
#include "skin/SkinListener.h"

class FilesView;
class SkinContainer;

class FilesPopupDialog final : public Dialog, public SkinListener {
 public:
  // frame: the files frame, not owned; view: the files view it reports to.
  FilesPopupDialog(HWND parent, SkinContainer* frame, FilesView* view);

  BOOL OnInitDialog() override;
  void Layout() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void UpdateMenu(HMENU menu) override;
  void OnDestroy() override;
  // The frame's elements report to the files view: nothing comes here.
  int OnElementEvent(SkinElement*, int, int, int) override { return 0; }

 private:
  HWND FrameWindow() const;
  void FitListIntoClient(const RECT& client);

  SkinContainer* m_frame;
  FilesView* m_view;
};
