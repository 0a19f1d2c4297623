// The object behind UiObjectId 4: it fills the record of a property page.
#pragma once

#include <windows.h>
#include <prsht.h>

class PropertyPageProvider {
 public:
  // 0; -1 when the record is too small; 0x80004005 when reserved is not 0.
  virtual HRESULT CreatePage(HWND owner, DWORD reserved, PROPSHEETPAGEW* page) = 0;
  virtual HRESULT Release() = 0;

 protected:
  ~PropertyPageProvider() = default;
};
