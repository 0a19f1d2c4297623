// The Recycle Bin's property-page provider (UiObjectId 4 of a recycled
// item): one static object that makes the settings page for a properties
// sheet and keeps the page it made last.
#pragma once

#include "filemanager/properties/PropertyPageProvider.h"

class RecycleBinDialog;

class RecycleBinPageProvider final : public PropertyPageProvider {
 public:
  // The page record: flags 1024, the language module, template 4111, the
  // title "Recycle Bin" and the new page object as its parameter; the
  // dialog procedure is left as the caller set it.
  HRESULT CreatePage(HWND owner, DWORD reserved, PROPSHEETPAGEW* page) override;
  // Does nothing: the provider lives for the process.
  HRESULT Release() override;

  RecycleBinDialog* LastPage() const { return m_page; }

  RecycleBinPageProvider() = default;
  ~RecycleBinPageProvider();
  RecycleBinPageProvider(const RecycleBinPageProvider&) = delete;
  RecycleBinPageProvider& operator=(const RecycleBinPageProvider&) = delete;

 private:
  RecycleBinDialog* m_page = nullptr;
  HICON m_icon = nullptr;
  WCHAR m_title[64] = {};
};

// The provider (made on first call).
RecycleBinPageProvider* GetRecycleBinPageProvider();
