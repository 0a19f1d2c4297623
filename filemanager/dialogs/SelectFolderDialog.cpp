// The Select Folder dialog.

#include "filemanager/dialogs/SelectFolderDialog.h"

#include "filemanager/dialogs/FileDialogResults.h"
#include "filemanager/views/FolderTreeView.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"

#include <win/changenotify.h>

#include <cwchar>

namespace {

// Posted by OK; ends the dialog once the tree has finished what the key
// started.
constexpr UINT kFinishCommand = 99;
// Posted by the tree's key 1.
constexpr UINT kToggleCommand = IDC_FOLDER_SUBFOLDERS;
// The tree's path kind for kTreeSelectPath: file-system paths.
constexpr WPARAM kPathKind = 16;
constexpr WORD kItemKindMask = 0xFFF0;
constexpr WPARAM kNumPad1 = 0x61;
// A storage card comes and goes as a folder of the root.
constexpr DWORD kTopFolderEvents = SHCNE_MKDIR | SHCNE_RMDIR;

// True when path is the item's own full path (the bin has one that no
// folder of the file system has).
BOOL IsItemPath(ShellItem* item, const WCHAR* path) {
  WCHAR own[MAX_PATH] = {};
  item->folder->GetDisplayNameOf(item, kDisplayFullPath, own, MAX_PATH);
  return own[0] && _wcsicmp(own, path) == 0;
}

// "\A\B" becomes "\A", "\A" becomes "\"; false for "\" itself.
bool CutLastName(WCHAR* path) {
  WCHAR* last = wcsrchr(path, u'\\');
  if (!last || (last == path && !last[1]))
    return false;
  last[last == path ? 1 : 0] = 0;
  return true;
}

}  // namespace

BOOL ShowFolderDialog(FileDialogParams* params, BOOL* subfolders) {
  if (!params)
    return FALSE;
  SelectFolderDialog dialog(params, subfolders);
  return dialog.DoModal() == IDOK;
}

SelectFolderDialog::SelectFolderDialog(FileDialogParams* params, BOOL* subfolders)
    : FileDialog(IDD_SELECT_FOLDER, params), m_subfolders(subfolders) {
  m_subfoldersChecked = subfolders && *subfolders;
}

BOOL SelectFolderDialog::OnInitDialog() {
  UseLanguageResources();
  ApplyTitle();
  if (!MakeTree()) {
    EndDialog(IDCANCEL);
    return 1;
  }
  AddRoots();
  SelectInitialFolder();
  WatchTopFolders();
  HWND box = Item(IDC_FOLDER_SUBFOLDERS);
  if (HasFlag(kFolderSubfoldersBox)) {
    CheckDlgButton(m_hwnd, IDC_FOLDER_SUBFOLDERS, m_subfoldersChecked ? BST_CHECKED : BST_UNCHECKED);
  } else if (box) {
    ShowWindow(box, SW_HIDE);
  }
  InitFullScreen(HasFlag(kFolderSelectCancelBar) ? IDR_SELECT_CANCEL : IDR_FOLDER_MENUBAR);
  Layout();
  Notify(CDN_INITDONE, nullptr);
  PassInitToHook(reinterpret_cast<LPARAM>(m_params));
  SetFocus(m_tree->Window());
  return 0;
}

BOOL SelectFolderDialog::MakeTree() {
  HWND control = Item(IDC_FOLDER_TREE);
  if (!control || CreateFolderTreeView(&m_tree) != 0 || !m_tree)
    return FALSE;
  m_tree->SetShowFiles(HasFlag(kFolderShowZip), FALSE);
  if (!m_tree->Attach(control)) {
    m_tree->Destroy();
    m_tree = nullptr;
    return FALSE;
  }
  if (HasFlag(kFolderTypeIcons))
    SendMessageW(control, kTreeSetTypeIcons, 0, m_params->lCustData);
  // The key 1 reaches the tree, which has the focus: it toggles the box.
  if (HasFlag(kFolderSubfoldersBox)) {
    m_treeProc = reinterpret_cast<WNDPROC>(
        SetWindowLongW(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&SelectFolderDialog::TreeKeyProc)));
  }
  return TRUE;
}

// The tree's parent is this dialog: it installed the procedure on its own
// control.
LRESULT CALLBACK SelectFolderDialog::TreeKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(window);
  Window* object = dialog ? reinterpret_cast<Window*>(GetWindowLongW(dialog, GWL_USERDATA)) : nullptr;
  SelectFolderDialog* self = static_cast<SelectFolderDialog*>(object);
  if (message == WM_KEYDOWN && (wParam == u'1' || wParam == kNumPad1)) {
    PostMessageW(dialog, WM_COMMAND, kToggleCommand, 0);
    return 0;
  }
  if (message == WM_CHAR && wParam == u'1')
    return 0;
  if (!self || !self->m_treeProc)
    return DefWindowProcW(window, message, wParam, lParam);
  WNDPROC next = self->m_treeProc;
  if (message == WM_DESTROY) {
    SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(next));
    self->m_treeProc = nullptr;
  }
  return CallWindowProcW(next, window, message, wParam, lParam);
}

void SelectFolderDialog::AddRoots() {
  const WCHAR* file = m_params->lpstrFile;
  const BOOL expandRoot = !file || !file[0] || !wcscmp(file, u"\\") || !IsExistingFolder(file);
  ShellItem* item = nullptr;
  if (GetSpecialFolderItem(m_hwnd, kSpecialFolderRoot, &item) == 0 && item)
    m_tree->Populate(item, expandRoot ? kPopulateExpand : 0);
  if (HasFlag(kFolderRecycleBin) && GetSpecialFolderItem(m_hwnd, kSpecialFolderRecycleBin, &item) == 0 && item) {
    // Opened while the bin is shown, the dialog starts at the bin.
    const DWORD select = file && IsItemPath(item, file) ? kPopulateSelect : 0;
    m_tree->Populate(item, kPopulateTestChildren | select);
  }
  // No network root is provided, whatever kFolderNoNetwork says.
  if (HasFlag(kFolderRegistryRoot) && GetRegistryRootItem(&item) == 0 && item)
    m_tree->Populate(item, 0);
}

void SelectFolderDialog::SelectInitialFolder() {
  const WCHAR* file = m_params->lpstrFile;
  if (!file || !file[0] || !wcscmp(file, u"\\") || wcslen(file) >= MAX_PATH || !IsExistingFolder(file))
    return;
  HWND tree = m_tree->Window();
  SendMessageW(tree, kTreeSelectPath, kPathKind, reinterpret_cast<LPARAM>(file));
  HTREEITEM node = SelectedNode();
  if (node)
    SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(node));
}

// A card pulled while the dialog is open leaves the tree, so that it is
// not chosen as a target that is no longer there; one put in joins it.
void SelectFolderDialog::WatchTopFolders() {
  WCHAR root[] = u"\\";
  SHCHANGENOTIFYENTRY entry = {static_cast<DWORD>(kTopFolderEvents), root, FALSE};
  (void)SHChangeNotifyRegister(m_hwnd, &entry);
}

LRESULT SelectFolderDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_FILECHANGEINFO)
    return FileDialog::OnMessage(message, wParam, lParam);
  FILECHANGENOTIFY* notify = reinterpret_cast<FILECHANGENOTIFY*>(lParam);
  if (notify && (notify->fci.wEventId & kTopFolderEvents) && m_tree)
    ReloadKeepingSelection();
  if (notify)
    SHChangeNotifyFree(notify);
  return 1;
}

// The selected folder may go with its card: the nearest folder above it
// that is still shown is selected then, never a sibling that happened to
// follow it in the tree.
void SelectFolderDialog::ReloadKeepingSelection() {
  HWND tree = m_tree->Window();
  WCHAR path[MAX_PATH];
  const BOOL selected = SelectedPath(path);
  SendMessageW(tree, kTreeReload, 0, 0);
  if (!selected || NodeOfPath(path))
    return;
  while (CutLastName(path) && !NodeOfPath(path)) {
  }
  SendMessageW(tree, kTreeSelectPath, kPathKind, reinterpret_cast<LPARAM>(path));
}

HTREEITEM SelectFolderDialog::NodeOfPath(const WCHAR* path) const {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(m_tree->Window(), kTreeNodeOfPath, kPathKind, reinterpret_cast<LPARAM>(path)));
}

void SelectFolderDialog::Layout() {
  HWND tree = Item(IDC_FOLDER_TREE);
  HWND box = Item(IDC_FOLDER_SUBFOLDERS);
  if (tree) {
    RECT client;
    GetClientRect(m_hwnd, &client);
    const int borderX = GetSystemMetrics(SM_CXBORDER);
    const int borderY = GetSystemMetrics(SM_CYBORDER);
    int treeBottom = client.bottom;
    if (box && HasFlag(kFolderSubfoldersBox)) {
      RECT boxRect;
      GetWindowRect(box, &boxRect);
      const int boxHeight = boxRect.bottom - boxRect.top;
      const int boxTop = client.bottom - 3 * borderY - boxHeight;
      SetWindowPos(box, nullptr, 3 * borderX, boxTop, client.right - 6 * borderX, boxHeight,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      treeBottom = boxTop - 3 * borderY;
    }
    // The tree's border lies just outside the client area.
    SetWindowPos(tree, nullptr, -borderX, -borderY, client.right + 2 * borderX, treeBottom + 2 * borderY,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  Dialog::Layout();
}

BOOL SelectFolderDialog::OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) {
  if (m_tree && header->idFrom == IDC_FOLDER_TREE)
    return m_tree->HandleNotify(controlId, header, result);
  return FileDialog::OnNotify(controlId, header, result);
}

BOOL SelectFolderDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
    case kDoneCommand:
      PostMessageW(m_hwnd, WM_COMMAND, kFinishCommand, 0);
      return TRUE;
    case kFinishCommand:
      Finish();
      return TRUE;
    case IDC_FOLDER_SUBFOLDERS:
      if (lParam)
        m_subfoldersChecked = IsDlgButtonChecked(m_hwnd, IDC_FOLDER_SUBFOLDERS) == BST_CHECKED;
      else
        ToggleSubfolders();
      return TRUE;
    case IDM_FOLDER_NEW:
      NewFolder();
      return TRUE;
    default:
      return FileDialog::OnCommand(wParam, lParam);
  }
}

void SelectFolderDialog::ToggleSubfolders() {
  if (!HasFlag(kFolderSubfoldersBox))
    return;
  m_subfoldersChecked = !m_subfoldersChecked;
  CheckDlgButton(m_hwnd, IDC_FOLDER_SUBFOLDERS, m_subfoldersChecked ? BST_CHECKED : BST_UNCHECKED);
}

HTREEITEM SelectFolderDialog::SelectedNode() const {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(m_tree->Window(), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

BOOL SelectFolderDialog::SelectedPath(WCHAR* path) const {
  HTREEITEM node = SelectedNode();
  path[0] = 0;
  return node && SendMessageW(m_tree->Window(), kTreeGetPath, reinterpret_cast<WPARAM>(node),
                              reinterpret_cast<LPARAM>(path)) && path[0];
}

void SelectFolderDialog::NewFolder() {
  WCHAR folder[MAX_PATH];
  if (!SelectedPath(folder) || !ShowNewFolderDialog(folder, m_hwnd))
    return;
  HWND tree = m_tree->Window();
  SendMessageW(tree, kTreeReload, 0, reinterpret_cast<LPARAM>(SelectedNode()));
  PumpMessages();
  SendMessageW(tree, kTreeSelectPath, kPathKind, reinterpret_cast<LPARAM>(folder));
}

void SelectFolderDialog::Finish() {
  HTREEITEM node = SelectedNode();
  WCHAR path[MAX_PATH];
  if (!node || !SelectedPath(path))
    return;
  TVITEMW item = {};
  item.mask = TVIF_PARAM;
  item.hItem = node;
  if (SendMessageW(m_tree->Window(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.lParam)
    m_params->nFilterIndex = reinterpret_cast<const ShellItem*>(item.lParam)->flags & kItemKindMask;
  // The owner may refuse the folder: the dialog then stays.
  if (!AcceptPath(path))
    return;
  if (m_subfolders && HasFlag(kFolderSubfoldersBox))
    *m_subfolders = m_subfoldersChecked;
  EndDialog(IDOK);
}

void SelectFolderDialog::OnDestroy() {
  SHChangeNotifyDeregister(m_hwnd);
  if (m_tree) {
    m_tree->Destroy();
    m_tree = nullptr;
  }
  FileDialog::OnDestroy();
}
