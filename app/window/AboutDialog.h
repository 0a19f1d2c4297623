// The About box: the program's icon, its title and version, one line of
// text and the distributor's link rows and images. UI thread only.
#pragma once

#include "foundation/BitmapHolder.h"
#include "foundation/Dialog.h"

class AboutDialog : public Dialog {
 public:
  explicit AboutDialog(HWND parent);
  ~AboutDialog() override;

  BOOL OnInitDialog() override;
  void OnDestroy() override;
  void Layout() override;

 private:
  void HideEmptyLinkRows();

  HICON m_icon = nullptr;
  BitmapHolder m_iconImage;
  BitmapHolder m_logoImage;
};
