// The Recycle Bin's property page.

#include "filemanager/recycle/RecycleBinPageProvider.h"

#include <commctrl.h>

#include "filemanager/recycle/RecycleBinDialog.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

// Fills a property sheet page record for the Recycle Bin settings and makes the dialog object that
// goes with it. One static provider owns the page, the icon and the title, and the record only
// points to them.
constexpr DWORD kPageFlags = PSP_PREMATURE;
// The recycle bin's picture in the 16-pixel strip of the library images.
constexpr int kStripImageSize = 16;
// Counted from 0, so this is the seventh picture of the strip.
constexpr int kRecycleBinImage = 6;
constexpr COLORREF kStripMask = RGB(255, 0, 255);

HICON MakeRecycleBinIcon() {
  HIMAGELIST list = ImageList_Create(kStripImageSize, kStripImageSize, ILC_MASK | ILC_COLOR16, 0, 8);
  if (!list)
    return nullptr;
  HICON icon = nullptr;
  if (HBITMAP strip = LoadBitmapW(ResourceInstance, MAKEINTRESOURCEW(IDB_LIBRARY_IMAGES_16))) {
    // Pixels in the mask colour become transparent. The list copies the bitmap and the icon is a
    // copy too, so both strip and list can go afterwards.
    if (ImageList_AddMasked(list, strip, kStripMask) >= 0)
      icon = ImageList_GetIcon(list, kRecycleBinImage, ILD_NORMAL);
    DeleteObject(strip);
  }
  ImageList_Destroy(list);
  return icon;
}

}  // namespace

RecycleBinPageProvider* GetRecycleBinPageProvider() {
  static RecycleBinPageProvider provider;
  return &provider;
}

RecycleBinPageProvider::~RecycleBinPageProvider() {
  delete m_page;
  if (m_icon)
    DestroyIcon(m_icon);
}

HRESULT RecycleBinPageProvider::CreatePage(HWND owner, DWORD reserved, PROPSHEETPAGEW* page) {
  // The record must be the platform's whole record (40 bytes on the
  // 32-bit device, more with this host's pointers).
  if (!page || page->dwSize < sizeof(PROPSHEETPAGEW))
    return -1;
  if (reserved)
    return E_FAIL;
  // The page made before ends here, so its record must no longer be in use. If the new one cannot
  // be made, m_page is null and the destructor stays harmless.
  delete m_page;
  m_page = CreateRecycleBinDialog(owner);
  if (!m_page)
    return E_FAIL;
  // Made once and shared by later pages; a failed attempt is repeated on the next call.
  if (!m_icon)
    m_icon = MakeRecycleBinIcon();
  LoadResString(IDS_RECYCLE_BIN, m_title, sizeof m_title / sizeof m_title[0]);
  page->dwFlags = kPageFlags;
  page->hInstance = ResourceInstance;
  page->pszTemplate = MAKEINTRESOURCEW(IDD_RECYCLE_BIN);
  page->hIcon = m_icon;
  // The record holds just the pointer, which is why the title lives in a member and not in a local
  // buffer.
  page->pszTitle = m_title;
  page->lParam = reinterpret_cast<LPARAM>(m_page);
  return 0;
}

HRESULT RecycleBinPageProvider::Release() {
  return 0;
}
