/*
 * Fills and lays out the box that shows the program's icon, title, version and link rows.
 * OnInitDialog loads the contents and then hides rows that have nothing to show. Layout reads the
 * rows' visibility back from the window styles, so hiding must come first for the gaps to close.
 * The icon lives until the destructor, while the two link images are freed as soon as the dialog
 * window is destroyed.
 */
#include "app/window/AboutDialog.h"

#include <cstdio>

#include "app/settings/AppServices.h"
#include "foundation/AboutLinks.h"
#include "foundation/DialogUnits.h"
#include "foundation/LayoutScale.h"
#include "foundation/WebLink.h"
#include "resources/resource.h"

namespace {

constexpr int kLabelWidth = 80;

struct LinkRow {
  int label;
  int link;
};
const LinkRow kLinkRows[] = {{IDC_ABOUT_WEB_LABEL, IDC_ABOUT_WEB_LINK},
                             {IDC_ABOUT_SUPPORT_LABEL, IDC_ABOUT_SUPPORT_LINK}};

}  // namespace

AboutDialog::AboutDialog(HWND parent) : Dialog(IDD_ABOUT, parent) {
  ScrollWhenTooHigh();
}

AboutDialog::~AboutDialog() {
  if (m_icon)
    DestroyIcon(m_icon);
}

BOOL AboutDialog::OnInitDialog() {
  WCHAR title[96];
  // The version number counts hundredths: 405 is shown as "v4.05".
  swprintf(title, sizeof title / sizeof title[0], u"%s v%.2f", TheAppServices.GetTitle(), kProgramVersion / 100.0);
  SetWindowTextW(Item(IDC_ABOUT_TITLE), title);
  SetItemBold(IDC_ABOUT_TITLE);
  m_icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  // The static control does not take over the icon it is given, so m_icon stays owned here and is
  // destroyed in the destructor.
  if (m_icon)
    SendMessageW(Item(IDC_ABOUT_ICON), STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_icon));
  SetupAboutLinks(m_hwnd, TheAppServices.GetRegistryKeyPath(), &m_iconImage, &m_logoImage, nullptr);
  HideEmptyLinkRows();
  InitFullScreen(IDR_MENUBAR_DONE);
  SetForegroundWindow(m_hwnd);
  return 1;
}

// A row whose link has neither a title nor an address (the program names
// no home page or support address of its own; a distributor may) says
// nothing: it is left out.
void AboutDialog::HideEmptyLinkRows() {
  for (const LinkRow& row : kLinkRows) {
    HWND link = Item(row.link);
    if (!link)
      continue;
    WCHAR address[kWebLinkMaxUrl + 1] = {};
    SendMessageW(link, kWebLinkGetUrl, kWebLinkMaxUrl + 1, reinterpret_cast<LPARAM>(address));
    // Either a title or an address is enough to keep the row.
    if (GetWindowTextLengthW(link) == 0 && !address[0]) {
      ShowWindow(link, SW_HIDE);
      ShowWindow(Item(row.label), SW_HIDE);
    }
  }
}

void AboutDialog::OnDestroy() {
  m_iconImage.Free();
  m_logoImage.Free();
}

void AboutDialog::Layout() {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int margin = LayoutScale::ScaleY(kDialogMarginUnits);
  const int right = client.right - margin;
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  MoveWindow(Item(IDC_ABOUT_ICON), margin, margin, iconWidth, iconHeight, TRUE);
  const int titleLeft = margin + iconWidth + LayoutScale::ScaleX(kDialogMarginUnits);
  MoveWindow(Item(IDC_ABOUT_TITLE), titleLeft, margin, right - titleLeft, LayoutScale::ScaleY(kLabelUnits), TRUE);
  int y = margin + iconHeight;
  MoveWindow(Item(IDC_ABOUT_TEXT), margin, y, right - margin, LayoutScale::ScaleY(kTextLineUnits), TRUE);
  y += LayoutScale::ScaleY(kTextLineUnits) + LayoutScale::ScaleY(kLabelGapUnits);
  const int labelWidth = LayoutScale::ScaleX(kLabelWidth);
  const int linkLeft = margin + labelWidth + LayoutScale::ScaleX(kLabelGapUnits);
  for (const LinkRow& row : kLinkRows) {
    // The style bit is read instead of IsWindowVisible, which would also report a row as hidden
    // while the dialog itself is not shown yet. A missing control yields style 0 and is skipped
    // too.
    if (!(GetWindowLongW(Item(row.link), GWL_STYLE) & WS_VISIBLE))
      continue;  // left out
    MoveWindow(Item(row.label), margin, y, labelWidth, LayoutScale::ScaleY(kTextLineUnits), TRUE);
    MoveWindow(Item(row.link), linkLeft, y, right - linkLeft, LayoutScale::ScaleY(kTextLineUnits), TRUE);
    // y moves on only past a row that was placed, so with the first row hidden the second takes
    // its position.
    y += LayoutScale::ScaleY(kTextLineUnits) + LayoutScale::ScaleY(kLabelGapUnits);
  }
}
