#include "app/files/FileDirElement.h"

#include "app/files/FolderLabelWindow.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/TextFit.h"
#include "foundation/WindowHelpers.h"
#include "skin/SkinAttributes.h"
#include "skin/SkinContainer.h"
#include "skin/SkinElementType.h"
#include "skin/SkinWindow.h"

namespace {

constexpr int kFontUnits = -11;
constexpr int kFontScreen = 176;

bool CreateFileDir(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container, SkinElement* parent,
                   SkinElement* previous, SkinElement** out) {
  *out = nullptr;
  RECT rect;
  if (!ReadFileElementRect(node, container, &rect))
    return false;
  FileDirElement* element = NewSkinElement<FileDirElement>(GetFileDirElementType(), context, container, parent,
                                                            SkinElementName(node));
  if (!element)
    return false;
  if (!element->MakeLabel(rect, previous)) {
    element->Destroy();
    return false;
  }
  *out = element;
  return true;
}

}  // namespace

bool ReadFileElementRect(SkinNode* node, SkinContainer* container, RECT* rect) {
  const int* values = nullptr;
  int count = 0;
  if (!FindSkinList(node, nullptr, &values, &count) || count != 4 || !container || !container->window)
    return false;
  *rect = RECT{values[0], values[1], values[2], values[3]};
  return true;
}

// CreateSystemFont scales by the border width itself, which grows with the
// screen: it is taken out here so that the font grows only once.
int FileElementFontHeight() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const int border = GetSystemMetrics(SM_CXBORDER);
  return kFontUnits * (width < height ? width : height) / (kFontScreen * (border > 1 ? border : 1));
}

namespace {

// The height of a line in font, as the label measures it.
int LineHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  if (!dc)
    return 0;
  HGDIOBJ previous = SelectObject(dc, font);
  const int height = OneLineHeight(dc);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return height;
}

// The file elements' font, made smaller while its line is taller than the
// room between the label's frame lines, so that no glyph loses its top.
HFONT MakeLabelFont(HWND label) {
  RECT client;
  GetClientRect(label, &client);
  const int room = client.bottom - client.top - GetSystemMetrics(SM_CYBORDER);
  int height = FileElementFontHeight();
  HFONT font = CreateSystemFont(FALSE, height, FALSE);
  while (font && height < -1 && LineHeight(label, font) > room) {
    DeleteObject(font);
    ++height;  // the height is negative: a character height
    font = CreateSystemFont(FALSE, height, FALSE);
  }
  return font;
}

}  // namespace

SkinElementType* GetFileDirElementType() {
  static SkinElementType s_type("filedir", &FileDirElement::HandleMessage, &CreateFileDir);
  return &s_type;
}

FileDirElement::~FileDirElement() {
  if (HWND window = LabelWindow())
    DestroyWindow(window);  // the label deletes itself
  if (m_font)
    DeleteObject(m_font);
}

HWND FileDirElement::LabelWindow() const { return m_label && IsWindow(m_label) ? m_label : nullptr; }

bool FileDirElement::MakeLabel(const RECT& rect, SkinElement* previous) {
  FolderLabelWindow* label = FolderLabelWindow::Create(m_container->window->Handle(), rect, kFolderLabelId);
  if (!label)
    return false;
  m_label = label->Handle();
  m_font = MakeLabelFont(m_label);
  SendMessageW(m_label, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), 0);
  if (IsSameKind(previous)) {
    if (HWND old = static_cast<FileDirElement*>(previous)->LabelWindow()) {
      WCHAR path[MAX_PATH];
      GetWindowTextW(old, path, MAX_PATH);
      SetWindowTextW(m_label, path);
    }
  }
  TakeOverCommon(previous);
  return true;
}

bool FileDirElement::HandleMessage(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg != WM_COMMAND || LOWORD(wParam) != kFolderLabelId)
    return false;
  FileDirElement* self = static_cast<FileDirElement*>(element);
  if (HIWORD(wParam) == kLabelBrowseRoot) {
    ShellItem* root = nullptr;
    // The receiver borrows the item for the time of the send.
    if (GetSpecialFolderItem(self->LabelWindow(), kSpecialFolderRoot, &root) == 0 && root) {
      SendMessageW(reinterpret_cast<HWND>(lParam), kShowFolderTree, 2, reinterpret_cast<LPARAM>(root));
      FreeShellItem(root);
    }
    *result = 1;
    return true;
  }
  if (HIWORD(wParam) == kLabelFolderChosen) {
    self->FireWideEvent(self, kFolderChosen, 0, lParam);
    return true;
  }
  return false;
}
