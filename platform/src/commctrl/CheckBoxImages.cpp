// Check-box state images of list and tree views.

#include "commctrl/CheckBoxImages.h"

#include "commctrl/commctrl_private.h"

namespace platform::commctrl {

namespace {

// Draws both boxes side by side into one bitmap and cuts that into an image list, which Get keeps
// in m_list. Replace compares handles with m_list to decide whether to destroy it, and after Free
// the next Get builds a new list. Toggled works on state bits alone.
constexpr UINT kUnchecked = 1;
constexpr UINT kChecked = 2;

// One unchecked and one checked box, drawn as buttons draw theirs.
HIMAGELIST CreateCheckBoxImageList() {
  const int size = GetSystemMetrics(SM_CXSMICON);
  constexpr COLORREF kKey = RGB(255, 0, 255);
  HBITMAP bitmap = user::CreateCanvasBitmap(2 * size, size);
  if (!bitmap)
    return nullptr;
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, bitmap);
  user::FillColor(hdc, RECT{0, 0, 2 * size, size}, kKey);
  const int inset = GetSystemMetrics(SM_CXEDGE);
  for (int checked = 0; checked < 2; ++checked) {
    // With size 16 and an edge of 2, the boxes span 2 to 14 and 18 to 30.
    RECT box{checked * size + inset, inset, (checked + 1) * size - inset, size - inset};
    DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0));
  }
  // The bitmap has to leave the DC before the image list reads it and before it is deleted.
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  HIMAGELIST list = ImageList_Create(size, size, ILC_MASK, 2, 0);
  if (list && ImageList_AddMasked(list, bitmap, kKey) < 0) {
    ImageList_Destroy(list);
    list = nullptr;
  }
  DeleteObject(bitmap);
  return list;
}

}  // namespace

HIMAGELIST CheckBoxImages::Get() {
  if (!m_list)
    m_list = CreateCheckBoxImageList();
  return m_list;
}

HIMAGELIST CheckBoxImages::Replace(HIMAGELIST previous, HIMAGELIST next) {
  if (!IsOurs(previous) || next == m_list)
    return previous;
  Free();
  return nullptr;
}

void CheckBoxImages::Free() {
  if (m_list)
    ImageList_Destroy(m_list);
  m_list = nullptr;
}

UINT CheckBoxImages::Toggled(UINT state) {
  // State 0x2000 holds image 2 and gives 0x1000; state 0 has no image and gives 0x2000.
  const UINT image = (state & LVIS_STATEIMAGEMASK) >> 12;
  return INDEXTOSTATEIMAGEMASK(image == kChecked ? kUnchecked : kChecked);
}

}  // namespace platform::commctrl
