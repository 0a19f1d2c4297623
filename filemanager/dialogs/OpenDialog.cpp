// The Open dialog.

#include "filemanager/dialogs/OpenDialog.h"

#include "filemanager/operations/ContextMenu.h"
#include "filemanager/dialogs/FileDialogResults.h"
#include "filemanager/views/FileListView.h"
#include "filemanager/items/ItemEnumerator.h"
#include "filemanager/dialogs/SelectFileTypeDialog.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/system/SystemUtilities.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/LayoutScale.h"
#include "foundation/PopupMenu.h"
#include "resources/resource.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Browse flags: files (read-only ones too), or everything but folders and
// archives when hidden files are shown; folders when they are listed.
constexpr DWORD kFilesFlags = kEnumFiles | kEnumReadOnly;
constexpr DWORD kHiddenFilesFlags = 0xFFBE;
// Sort kinds of the choices "by Name", "by Size", "by Date", "by Type".
constexpr DWORD kSortKinds[] = {kDisplayTitle, kDisplaySize, kDisplayDateTime, kDisplayType};
// Views of the commands "Details", "Large Icons", "Small Icons", "List".
constexpr DWORD kViewStyles[] = {LVS_REPORT, LVS_ICON, LVS_SMALLICON, LVS_LIST};
// The sort kind of the chosen files' order.
constexpr DWORD kStoredNameOrder = 9;

// One list column. Both widths are unscaled: InsertColumns picks one by the font in use and scales
// it to the screen.
struct ColumnLayout {
  UINT textId;
  DWORD kind;
  int format;
  int width;
  int smallFontWidth;
};
constexpr ColumnLayout kColumns[] = {
    {IDS_FM_COLUMN_NAME, kDisplayTitle, LVCFMT_LEFT, 108, 110},
    {IDS_FM_COLUMN_SIZE, kDisplaySize, LVCFMT_RIGHT, 50, 45},
    {IDS_FM_COLUMN_TIME, kDisplayDateTime, LVCFMT_RIGHT, 120, 110},
};

// Asked by the command object before its questions: ask in all four cases
// and delete through the Recycle Bin.
const DWORD kConfirmAll[kConfirmOptionCount] = {1, 1, 1, 1, 0};

// The mask goes in as the question and comes back as the answer, so the bit is tested again after
// the call. A null item is no folder.
BOOL IsFolderItem(ShellItem* item) {
  DWORD capabilities = kIsFolder;
  return item && item->folder && item->folder->GetAttributesOf(1, &item, &capabilities) == 0 &&
         (capabilities & kIsFolder);
}

// path must hold MAX_PATH characters. It is emptied first, and an empty name counts as failure, so
// callers never go on with a blank path.
BOOL FullPathOf(const ShellItem* item, WCHAR* path) {
  path[0] = 0;
  return item->folder->GetDisplayNameOf(item, kDisplayFullPath, path, MAX_PATH) && path[0];
}

}  // namespace

BOOL ShowOpenDialog(FileDialogParams* params) {
  if (!params)
    return FALSE;
  OpenDialog dialog(params);
  return dialog.DoModal() == IDOK;
}

OpenDialog::OpenDialog(FileDialogParams* params) : FileDialog(IDD_FILE_OPEN, params), m_path() {
  m_showHidden = HasFlag(kOpenShowHidden);
}

// The list view is not released here: OnDestroy does that while the window is being destroyed. The
// font and the pattern list are handed to the list, so they are kept until the dialog object ends.
OpenDialog::~OpenDialog() {
  FreeShellItem(m_folderItem);
  delete[] m_patternList;
  if (m_font)
    DeleteObject(m_font);
}

// The folder and pattern are settled before the list is made, and ShowFolder comes after all of
// them because it reads all three. The owner gets CDN_INITDONE before the first CDN_FOLDERCHANGE.
// The result is 0 because the focus is set here, which tells the dialog manager to leave it alone.
BOOL OpenDialog::OnInitDialog() {
  UseLanguageResources();
  InitialOpenFolder(m_params->lpstrFile, m_path);
  if (!m_path[0] || !IsExistingFolder(m_path))
    MyDocumentsFolder(m_path);
  // Points into the caller's filter or a static text, so it is never freed here.
  m_pattern = FilterPattern(m_params->lpstrFilter, m_params->nFilterIndex);
  SetPatternList();
  if (!MakeList()) {
    EndDialog(IDCANCEL);
    return 1;
  }
  if (m_params->lpstrTitle && m_params->lpstrTitle[0])
    SetDlgItemTextW(m_hwnd, IDC_OPEN_TITLE, m_params->lpstrTitle);
  SetItemBold(IDC_OPEN_TITLE);
  InitFullScreen(IsOsVersion4() ? IDR_OPEN_MENUBAR : IDR_OPEN_MENUBAR_OLD);
  Layout();
  Notify(CDN_INITDONE, nullptr);
  ShowFolder();
  // The hook gets the caller's lCustData, or the record itself when that is 0. This has to happen
  // before Accept, which overwrites lCustData with the number of files.
  PassInitToHook(m_params->lCustData ? m_params->lCustData : reinterpret_cast<LPARAM>(m_params));
  SetFocus(m_list->Window());
  if (m_list->Count() > 0)
    ListView_SetItemState(m_list->Window(), 0, LVIS_FOCUSED, LVIS_FOCUSED);
  return 0;
}

BOOL OpenDialog::MakeList() {
  HWND control = Item(IDC_OPEN_LIST);
  if (!control || CreateFileListView(&m_list) != 0 || !m_list)
    return FALSE;
  // If attaching fails, the view is destroyed and m_list set to null, so OnDestroy does not
  // destroy it a second time.
  if (!m_list->Attach(control)) {
    m_list->Destroy();
    m_list = nullptr;
    return FALSE;
  }
  SendMessageW(control, kFileListSystemImages, 0, 0);
  m_font = CreateDerivedFont(TRUE, 0, FALSE);
  if (m_font)
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  InsertColumns();
  DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  // Clears the view type and single selection whatever the template set, then starts as a details
  // view without a header. Single selection returns below unless the caller allows several files.
  style = (style & ~(LVS_TYPEMASK | LVS_SINGLESEL)) | LVS_REPORT | LVS_NOCOLUMNHEADER;
  if (!HasFlag(OFN_ALLOWMULTISELECT))
    style |= LVS_SINGLESEL;
  SetWindowLongW(control, GWL_STYLE, static_cast<LONG_PTR>(style));
  SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, kFileListFullRow);
  return TRUE;
}

void OpenDialog::InsertColumns() {
  int index = 0;
  for (const ColumnLayout& column : kColumns) {
    WCHAR text[64];
    LoadResString(column.textId, text, 64);
    // With extensions shown, the name column asks for kDisplayName in place of kDisplayTitle. The
    // kind is fixed when a column is inserted, so a change of this setting needs RebuildColumns.
    DWORD kind = column.kind == kDisplayTitle && m_showExtensions ? kDisplayName : column.kind;
    int width = LayoutScale::ScaleX(m_smallFont ? column.smallFontWidth : column.width);
    m_list->InsertColumn(index++, kind, text, column.format, width);
  }
}

void OpenDialog::RebuildColumns() {
  // Deletes column 0 until the control reports that none is left; the message does the work, so
  // the body is empty.
  while (SendMessageW(m_list->Window(), LVM_DELETECOLUMN, 0, 0)) {
  }
  InsertColumns();
}

void OpenDialog::Layout() {
  StretchControl(kPlaceRight, 0, 0, IDC_OPEN_FOLDER);
  StretchControl(kPlaceRight, 0, 0, IDC_OPEN_TITLE);
  HWND list = Item(IDC_OPEN_LIST);
  if (list) {
    RECT client;
    GetClientRect(m_hwnd, &client);
    POINT origin;
    GetControlOrigin(m_hwnd, list, &origin);
    // The list keeps its top edge and fills the rest of the client area: with its top at 40 and a
    // client height of 240 it becomes 200 high.
    SetWindowPos(list, nullptr, 0, origin.y, client.right, client.bottom - origin.y, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Dialog::Layout();
}

// Turns m_pattern into the list of NUL-ended parts that Browse takes. A null list means no
// filtering, which is the case for "*", "*.*" and a failed allocation. The old array has been
// handed to the list view, so after a change ShowFolder must follow to pass the new one.
BOOL OpenDialog::SetPatternList() {
  delete[] m_patternList;
  m_patternList = nullptr;
  if (!m_pattern || !wcscmp(m_pattern, u"*") || !wcscmp(m_pattern, u"*.*"))
    return TRUE;
  // "a;b" becomes "a", "b" and an empty end; empty parts are left out.
  const size_t length = wcslen(m_pattern);
  // Two extra characters cover the last part's NUL and the empty end: "a;b" has 3 characters and
  // needs 5, for a, NUL, b, NUL, NUL.
  m_patternList = new (std::nothrow) WCHAR[length + 2];
  if (!m_patternList)
    return FALSE;
  size_t used = 0;
  for (const WCHAR* part = m_pattern; *part;) {
    const size_t partLength = wcscspn(part, u";");
    if (partLength) {
      memcpy(m_patternList + used, part, partLength * sizeof(WCHAR));
      used += partLength;
      m_patternList[used++] = 0;
    }
    // Steps over the ';' if there is one, but not over the final NUL, where the loop has to stop.
    part += partLength + (part[partLength] ? 1 : 0);
  }
  m_patternList[used] = 0;
  return TRUE;
}

// Shows the folder named by m_path. Whatever changes the folder, the filter or the hidden and
// folder settings calls this afterwards, since the item, the folder line and the list are all
// renewed here. A path that gives no item is replaced by the root, and the owner is told the path
// really shown.
void OpenDialog::ShowFolder() {
  FreeShellItem(m_folderItem);
  m_folderItem = MakeItemFromPath(m_path);
  if (!m_folderItem) {
    wcscpy(m_path, u"\\");
    m_folderItem = MakeItemFromPath(m_path);
  }
  WCHAR line[MAX_PATH + 4];
  ShortenFolderText(m_path, line);
  SetDlgItemTextW(m_hwnd, IDC_OPEN_FOLDER, line);
  DWORD flags = m_showHidden ? kHiddenFilesFlags : kFilesFlags;
  if (m_listFolders)
    flags |= kEnumFolders;
  if (m_patternList)
    flags |= kEnumPatternList;
  m_list->Browse(m_folderItem, flags, kSortKinds[m_sortChoice], reinterpret_cast<uintptr_t>(m_patternList), 0);
  Notify(CDN_FOLDERCHANGE, m_path);
}

BOOL OpenDialog::IsRootShown() const {
  return !wcscmp(m_path, u"\\") || !m_path[0];
}

// Activation is handled here because it may change the folder or accept the file; the list's other
// notifications go to the view. Without a view the base class gets everything.
BOOL OpenDialog::OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) {
  if (!m_list || header->idFrom != IDC_OPEN_LIST)
    return FileDialog::OnNotify(controlId, header, result);
  if (header->code == kFileListActivate) {
    OnActivate(reinterpret_cast<ShellItem*>(reinterpret_cast<NMLISTVIEW*>(header)->lParam));
    return TRUE;
  }
  return m_list->HandleNotify(controlId, header, result);
}

void OpenDialog::OnActivate(ShellItem* item) {
  if (!item)
    return;
  WCHAR path[MAX_PATH];
  // The path is copied out before ShowFolder refills the list, and the item is not used after
  // that. A folder without a path falls through to IDOK, where CollectFiles leaves it out.
  if (IsFolderItem(item) && FullPathOf(item, path)) {
    wcscpy(m_path, path);
    ShowFolder();
    return;
  }
  // Posted, so that Accept runs after the list has finished its own notification.
  PostMessageW(m_hwnd, WM_COMMAND, IDOK, 0);
}

// While a label is edited, OK and Cancel are swallowed so that they do not close the dialog in the
// middle of a rename.
BOOL OpenDialog::EditingLabel() const {
  return m_list && SendMessageW(m_list->Window(), LVM_GETEDITCONTROL, 0, 0) != 0;
}

// Gathers the selected files, or the focused one when nothing is selected, leaving out folders and
// virtual items. The caller deletes the array, but the items still belong to the list. Null stands
// for no usable file as well as for no memory, with *count at 0.
ShellItem** OpenDialog::CollectFiles(int* count) {
  *count = 0;
  HWND list = m_list->Window();
  const int rows = m_list->Count();
  ShellItem** files = new (std::nothrow) ShellItem*[rows > 0 ? rows : 1];
  if (!files)
    return nullptr;
  int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (row < 0)
    row = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
  const bool selection = ListView_GetNextItem(list, -1, LVNI_SELECTED) >= 0;
  while (row >= 0 && *count < rows) {
    ShellItem* item = m_list->GetItem(row);
    if (item && !(item->attributes & kItemVirtual) && !IsFolderItem(item))
      files[(*count)++] = item;
    // Without a selection the focused row is the only candidate.
    if (!selection)
      break;
    row = ListView_GetNextItem(list, row, LVNI_SELECTED);
  }
  if (*count == 0) {
    delete[] files;
    return nullptr;
  }
  return files;
}

void OpenDialog::Accept() {
  int count = 0;
  ShellItem** files = CollectFiles(&count);
  if (!files) {
    ShowMessageBox(m_hwnd, MB_OK | MB_ICONEXCLAMATION, IDS_CAPTION_ERROR, IDS_NO_FILE_SELECTED);
    return;
  }
  if (count == 1) {
    WCHAR path[MAX_PATH];
    // Set before AcceptPath, so the count is already in the record while the result is being
    // accepted.
    m_params->lCustData = 1;
    if (FullPathOf(files[0], path) && AcceptPath(path))
      EndDialog(IDOK);
  } else {
    AcceptSeveral(files, count);
  }
  delete[] files;
}

// Sorts the files, writes their paths as one multiple result and offers it to the owner. The
// dialog ends only on consent. If memory runs out it stays open with the record unchanged.
void OpenDialog::AcceptSeveral(ShellItem** files, int count) {
  // Insertion sort by the handler's order of stored names: stable, and the
  // lists are short.
  for (int i = 1; i < count; ++i) {
    ShellItem* item = files[i];
    int j = i;
    for (; j > 0 && item->folder->CompareIds(kStoredNameOrder, files[j - 1], item) > 0; --j)
      files[j] = files[j - 1];
    files[j] = item;
  }
  // On the heap because of the size: 100 files take 100 * MAX_PATH characters, about 52 KB.
  WCHAR(*paths)[MAX_PATH] = new (std::nothrow) WCHAR[count][MAX_PATH];
  const WCHAR** list = new (std::nothrow) const WCHAR*[count];
  if (paths && list) {
    int known = 0;
    for (int i = 0; i < count; ++i) {
      // A file without a path does not advance known, so the next one reuses its slot and the list
      // has no gaps.
      if (!FullPathOf(files[i], paths[known]))
        continue;
      list[known] = paths[known];
      ++known;
    }
    BOOL overflow = FALSE;
    const DWORD capacity = m_params->nMaxFile;
    WriteMultipleResult(m_params->lpstrFile, capacity, list, known, &overflow);
    // Zero tells the owner that files were left out, and is set before CDN_FILEOK goes out. With
    // nMaxFile 20 the text may use 16: "\Docs" and "a.txt" take 12 with their NULs, "b.txt" would
    // make 18, so the list ends after one file. AcceptFileName skips its size check here because
    // it is given lpstrFile itself.
    if (overflow)
      m_params->nMaxFile = 0;
    m_params->lCustData = count;
    if (m_params->lpstrFile && AcceptFileName(m_hwnd, m_params, m_params->lpstrFile))
      EndDialog(IDOK);
    else
      m_params->nMaxFile = capacity;  // the dialog stays: the next choice needs the buffer's size
  }
  delete[] list;
  delete[] paths;
}

BOOL OpenDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  switch (command) {
    case IDOK:
    case kDoneCommand:
      if (!EditingLabel())
        Accept();
      return TRUE;
    case IDCANCEL:
      if (!EditingLabel())
        EndDialog(IDCANCEL);
      return TRUE;
    case IDM_OPEN_DETAILS:
    case IDM_OPEN_LARGE_ICONS:
    case IDM_OPEN_SMALL_ICONS:
    case IDM_OPEN_LIST:
      // The distance from the first id is the index into kViewStyles, so the four ids must stay
      // consecutive and in the table's order. The sort commands depend on kSortKinds in the same
      // way.
      SetView(static_cast<int>(command - IDM_OPEN_DETAILS));
      return TRUE;
    case IDM_OPEN_BY_NAME:
    case IDM_OPEN_BY_SIZE:
    case IDM_OPEN_BY_DATE:
    case IDM_OPEN_BY_TYPE:
      SortBy(static_cast<int>(command - IDM_OPEN_BY_NAME));
      return TRUE;
    case IDM_OPEN_SMALL_FONT:
    case IDM_OPEN_NORMAL_FONT:
      SetSmallFont(command == IDM_OPEN_SMALL_FONT);
      return TRUE;
    case IDM_OPEN_SHOW_HIDDEN:
      m_showHidden = !m_showHidden;
      ShowFolder();
      return TRUE;
    case IDM_OPEN_SHOW_HEADER:
      ToggleHeader();
      return TRUE;
    case IDM_OPEN_SHOW_EXTENSIONS:
      m_showExtensions = !m_showExtensions;
      // The same files stay listed, so new columns are enough and the folder is not read again.
      RebuildColumns();
      return TRUE;
    case IDM_OPEN_LIST_FOLDERS:
      m_listFolders = !m_listFolders;
      ShowFolder();
      return TRUE;
    case IDM_OPEN_CHANGE_TYPE:
      ChangeType();
      return TRUE;
    case IDM_OPEN_UP:
      UpOneLevel();
      return TRUE;
    case IDM_OPEN_BROWSE:
      BrowseFolder();
      return TRUE;
    case kCmdNewFolder:
      NewFolder();
      return TRUE;
    case kCmdReceive:
      RunObexReceive(m_hwnd);
      // The dialog moves to My Documents after receiving, whatever folder was shown before.
      MyDocumentsFolder(m_path);
      ShowFolder();
      return TRUE;
    default:
      return FileDialog::OnCommand(wParam, lParam);
  }
}

void OpenDialog::SetView(int choice) {
  HWND list = m_list->Window();
  m_viewChoice = choice;
  DWORD style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
  // Replaces the type bits alone, so single selection and the header setting survive a change of
  // view.
  SetWindowLongW(list, GWL_STYLE, static_cast<LONG_PTR>((style & ~LVS_TYPEMASK) | kViewStyles[choice]));
  SendMessageW(list, LVM_ARRANGE, LVA_DEFAULT, 0);
}

void OpenDialog::SortBy(int choice) {
  // The same choice again turns the order round.
  const BOOL reverse = choice == m_sortChoice;
  // Stored after the comparison above, which needs the old choice. ShowFolder reads it to sort the
  // next folder by the same kind.
  m_sortChoice = choice;
  SendMessageW(m_list->Window(), kFileListSort, kSortKinds[choice], reverse);
}

// m_smallFont is set first because InsertColumns chooses the widths by it. If no font can be made,
// the old one stays in use.
void OpenDialog::SetSmallFont(BOOL small) {
  m_smallFont = small;
  HFONT font = CreateDerivedFont(!small, small ? -1 : 0, FALSE);
  if (font) {
    // The control gets the new font before the old one is deleted, so it never draws with a
    // deleted font.
    SendMessageW(m_list->Window(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (m_font)
      DeleteObject(m_font);
    m_font = font;
  }
  RebuildColumns();
  ShowFolder();
}

void OpenDialog::ToggleHeader() {
  HWND list = m_list->Window();
  m_headerHidden = !m_headerHidden;
  DWORD style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
  style = m_headerHidden ? style | LVS_NOCOLUMNHEADER : style & ~LVS_NOCOLUMNHEADER;
  SetWindowLongW(list, GWL_STYLE, static_cast<LONG_PTR>(style));
}

void OpenDialog::ChangeType() {
  // Index 0 means the first type, so it is read as 1: choosing that same type again then counts as
  // no change and nothing is reloaded.
  const DWORD before = m_params->nFilterIndex ? m_params->nFilterIndex : 1;
  SelectFileTypeDialog dialog(m_hwnd, m_params);
  if (dialog.DoModal() != IDOK || m_params->nFilterIndex == before)
    return;
  m_pattern = dialog.Pattern();
  SetPatternList();
  Notify(CDN_TYPECHANGE, nullptr);
  ShowFolder();
}

void OpenDialog::UpOneLevel() {
  // "\A\B" becomes "\A", then "\"; at the root the path stays "\".
  ParentFolder(m_path);
  ShowFolder();
}

void OpenDialog::BrowseFolder() {
  // Works on a copy, so a cancelled choice leaves m_path as it was.
  WCHAR folder[MAX_PATH];
  wcscpy(folder, m_path);
  if (!BrowseForFolder(folder))
    return;
  wcscpy(m_path, folder);
  ShowFolder();
}

// Runs the New Folder command of the shown folder's context menu, or of the root's when no folder
// item exists. The list is not refreshed here: OnFolderMade does that when the change notification
// arrives. Only root is freed, because m_folderItem still belongs to the dialog.
void OpenDialog::NewFolder() {
  ShellItem* folder = m_folderItem;
  ShellItem* root = nullptr;
  if (!folder && GetSpecialFolderItem(m_hwnd, kSpecialFolderRoot, &root) == 0)
    folder = root;
  ContextMenu* menu = nullptr;
  if (folder && folder->folder &&
      folder->folder->GetUiObjectOf(m_hwnd, 0, nullptr, MakeUiObjectId(kUiContextMenu), nullptr,
                                    reinterpret_cast<void**>(&menu)) == 0 &&
      menu) {
    menu->InvokeCommand(kCmdNewFolder, reinterpret_cast<uintptr_t>(folder), 0);
    menu->Release();
  }
  FreeShellItem(root);
}

void OpenDialog::OnFolderMade(const WCHAR* path) {
  // The list is read again first, as the new folder has no row before that. If folders are not
  // listed, the search finds nothing and the method stops.
  ShowFolder();
  LVFINDINFOW find = {};
  find.flags = LVFI_STRING;
  find.psz = GetFileNamePart(path);
  HWND list = m_list->Window();
  const int row = static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(&find)));
  if (row < 0)
    return;
  ListView_SetItemState(list, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  // A label can be edited only while the list has the focus, so this comes before LVM_EDITLABELW.
  SetFocus(list);
  SendMessageW(list, LVM_EDITLABELW, row, 0);
}

LRESULT OpenDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      if (wParam != VK_RETURN)
        break;
      PostMessageW(m_hwnd, WM_COMMAND, IDOK, 0);
      return 1;
    case WM_HOTKEY:
      // The low word of lParam holds the modifiers and the high word the key. Backspace goes up
      // one level when it is released, and not at the root.
      if (HIWORD(lParam) != VK_TBACK || !(LOWORD(lParam) & MOD_KEYUP) || IsRootShown())
        break;
      PostMessageW(m_hwnd, WM_COMMAND, IDM_OPEN_UP, 0);
      return 1;
    case kMsgChangeNotify: {
      const ShellChangeNotify* notice = reinterpret_cast<const ShellChangeNotify*>(lParam);
      if (notice && notice->event == kEventFolderMade && notice->item1)
        OnFolderMade(notice->item1);
      return 1;
    }
    case kMsgQueryConfirmOptions:
      if (lParam)
        *reinterpret_cast<DWORD*>(lParam) = kConfirmOptionsBytes;
      // A dialog procedure's return value says only that the message was handled, so the answer
      // itself goes into DWL_MSGRESULT. The table is static and stays valid after the return.
      SetWindowLongW(m_hwnd, DWL_MSGRESULT, reinterpret_cast<LONG_PTR>(kConfirmAll));
      return 1;
    default:
      break;
  }
  return FileDialog::OnMessage(message, wParam, lParam);
}

// Gives the menu its check marks from the same members that OnCommand changes. The two range tests
// need consecutive ids, as the index calculations there do.
int OpenDialog::GetCommandState(UINT commandId, int* position, PopupMenu* menu) {
  auto check = [](bool on) { return on ? kCommandCheck : kCommandUncheck; };
  if (commandId >= IDM_OPEN_DETAILS && commandId <= IDM_OPEN_LIST)
    return check(static_cast<int>(commandId - IDM_OPEN_DETAILS) == m_viewChoice);
  if (commandId >= IDM_OPEN_BY_NAME && commandId <= IDM_OPEN_BY_TYPE)
    return check(static_cast<int>(commandId - IDM_OPEN_BY_NAME) == m_sortChoice);
  switch (commandId) {
    case IDM_OPEN_SMALL_FONT:
      return check(m_smallFont);
    case IDM_OPEN_NORMAL_FONT:
      return check(!m_smallFont);
    case IDM_OPEN_SHOW_HIDDEN:
      return check(m_showHidden);
    case IDM_OPEN_SHOW_EXTENSIONS:
      return check(m_showExtensions);
    case IDM_OPEN_LIST_FOLDERS:
      return check(m_listFolders);
    case IDM_OPEN_SHOW_HEADER:
      // The header exists only in the details view, choice 0, so the command is grey in the other
      // views but keeps its check mark.
      return check(!m_headerHidden) | (m_viewChoice == 0 ? kCommandEnable : kCommandGray);
    default:
      return FileDialog::GetCommandState(commandId, position, menu);
  }
}

// The view is destroyed before the base class cleans up. With m_list null, OnNotify and
// EditingLabel no longer touch it if messages still arrive.
void OpenDialog::OnDestroy() {
  if (m_list) {
    m_list->Destroy();
    m_list = nullptr;
  }
  FileDialog::OnDestroy();
}
