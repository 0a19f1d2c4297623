// The Recycle Bin's property page.

#include "filemanager/RecycleBinPageProvider.h"

#include "filemanager/RecycleBinDialog.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

constexpr DWORD kPageFlags = PSP_PREMATURE;

}  // namespace

RecycleBinPageProvider* GetRecycleBinPageProvider() {
  static RecycleBinPageProvider provider;
  return &provider;
}

RecycleBinPageProvider::~RecycleBinPageProvider() {
  delete m_page;
}

HRESULT RecycleBinPageProvider::CreatePage(HWND owner, DWORD reserved, PROPSHEETPAGEW* page) {
  // The record must be the platform's whole record (40 bytes on the
  // 32-bit device, more with this host's pointers).
  if (!page || page->dwSize < sizeof(PROPSHEETPAGEW))
    return -1;
  if (reserved)
    return E_FAIL;
  delete m_page;
  m_page = CreateRecycleBinDialog(owner);
  if (!m_page)
    return E_FAIL;
  // FIXME: the icon is image 6 of bitmap 4018 once image lists exist.
  LoadResString(IDS_RECYCLE_BIN, m_title, sizeof m_title / sizeof m_title[0]);
  page->dwFlags = kPageFlags;
  page->hInstance = ResourceInstance;
  page->pszTemplate = MAKEINTRESOURCEW(IDD_RECYCLE_BIN);
  page->hIcon = m_icon;
  page->pszTitle = m_title;
  page->lParam = reinterpret_cast<LPARAM>(m_page);
  return 0;
}

HRESULT RecycleBinPageProvider::Release() {
  return 0;
}
