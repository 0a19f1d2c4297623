#include "app/files/FilesView.h"

#include "app/files/FileDirElement.h"
#include "app/files/FileElementKinds.h"
#include "app/files/FileListElement.h"
#include "app/files/FilesViewHost.h"
#include "filemanager/dialogs/FolderChoice.h"
#include "app/files/FolderLabelWindow.h"
#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/engine/AudioEngine.h"
#include "filemanager/operations/ActionFailed.h"
#include "filemanager/operations/ShellCommands.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/recycle/RecycleBinStore.h"
#include "foundation/Dialog.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <shlobj.h>
#include <win/changenotify.h>

#include <cwchar>
#include <new>

namespace {

constexpr DWORD kWatchedEvents = SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE | SHCNE_ATTRIBUTES | SHCNE_UPDATEDIR;
constexpr DWORD kWatchedCardEvents = SHCNE_MKDIR | SHCNE_RMDIR;
constexpr int kPlayerMode = 2;
constexpr int kFilesSubmenu = 2;
constexpr int kViewItemOfFile = 6;  // Export, Copy To, Move To, Send To, Rename, Delete, View

// A copy of a double-NUL extension list.
WCHAR* CopyExtensionList(const WCHAR* list) {
  size_t chars = 1;
  for (const WCHAR* p = list; *p; p += wcslen(p) + 1)
    chars += wcslen(p) + 1;
  WCHAR* copy = new (std::nothrow) WCHAR[chars];
  if (copy)
    memcpy(copy, list, chars * sizeof(WCHAR));
  return copy;
}

// The shell's small icon of the decoder's first file type: what a decoder
// without an icon of its own shows; null when the shell has none.
HICON ShellTypeIcon(const WCHAR* extensions) {
  WCHAR name[MAX_PATH] = u"file.";
  wcsncat(name, extensions, MAX_PATH - wcslen(name) - 1);
  return ShellSmallIcon(name, FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

FilesView::FilesView(FilesViewHost* host) : m_host(host) {}

FilesView::~FilesView() {
  if (m_images)
    ImageList_Destroy(m_images);
}

bool FilesView::RegisterElementKinds(SkinElementRegistry* registry) { return RegisterFileElementKinds(registry); }

void FilesView::Bind(FileListElement* list, FileDirElement* label) {
  m_list = list;
  m_label = label;
}

HWND FilesView::LabelWindow() const { return m_label ? m_label->LabelWindow() : nullptr; }

void FilesView::Attach() {
  if (m_list)
    m_list->SetListener(this);
  if (m_label)
    m_label->SetListener(this);
  LoadFormatIcons();
  if (m_list) {
    m_list->SetShowFolders(TheSettings.GetDword(kSettingShowFolders) != 0);
    m_list->SetSortBy(TheSettings.GetDword(kSettingSortBy));
    m_list->SetSecondColumn(TheSettings.GetDword(kSettingSecondColumn));
  }
  // A Last that is no folder (gone, or edited into a file) opens the
  // documents folder.
  if (TheSettings.GetDword(kSettingGotoLast)) {
    WCHAR last[kSettingTextChars] = {};
    if (!TheSettings.GetString(kSettingLast, last))
      last[0] = 0;
    GoToFolder(last);
  }
}

// Icon i of the image list belongs to extension list i. A decoder shows
// the icon of its registration, else the shell's icon of its file type; a
// decoder without either is left out.
void FilesView::LoadFormatIcons() {
  if (!m_list)
    return;
  CodecRegistry* registry = TheAudioEngine.GetCodecRegistry();
  if (!registry)
    return;
  const BOOL fillImages = m_images == nullptr;
  if (fillImages) {
    m_images = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0, 0, 1);
    if (m_images)
      ImageList_SetBkColor(m_images, GetSysColor(COLOR_WINDOW));
  }
  const int count = registry->GetCount();
  IconGroups groups = new (std::nothrow) WCHAR*[count + 1]();
  int used = 0;
  CodecInfo info;
  for (int index = 0; groups && index < count; ++index) {
    if (!registry->GetEntry(&info, index) || info.type != kCodecTypeDecoder || !info.extensions[0])
      continue;
    WCHAR module[MAX_PATH];
    DWORD iconId = 0;
    HICON icon = info.iconId ? registry->LoadIcon(info.extensions, module, &iconId) : nullptr;
    if (!icon)
      icon = ShellTypeIcon(info.extensions);
    WCHAR* extensions = icon ? CopyExtensionList(info.extensions) : nullptr;
    if (extensions) {
      groups[used++] = extensions;
      if (fillImages && m_images)
        ImageList_AddIcon(m_images, icon);
    }
    if (icon)
      DestroyIcon(icon);
  }
  registry->Release();
  m_list->SetFormatIcons(m_images, groups);
}

void FilesView::SaveState() {
  HWND label = LabelWindow();
  if (!m_label)
    return;
  if (TheSettings.GetDword(kSettingGotoLast) && label) {
    WCHAR path[MAX_PATH] = {};
    GetWindowTextW(label, path, MAX_PATH);
    // The Recycle Bin is visited to restore a file; the next start shows
    // the folder the user came from.
    if (!m_showingBin)
      TheSettings.SetString(kSettingLast, path);
    else if (m_lastFolder[0])
      TheSettings.SetString(kSettingLast, m_lastFolder);
  }
  TheSettings.SetDword(kSettingShowFolders, m_list ? m_list->GetShowFolders() : 0);
  TheSettings.SetDword(kSettingSortBy, m_list ? m_list->GetSortBy() : 0);
  TheSettings.SetDword(kSettingSecondColumn, m_list ? m_list->GetSecondColumn() : 0);
  StopWatching();
}

// ---- Folders ----

void FilesView::GoToFolder(const WCHAR* path) {
  HWND label = LabelWindow();
  if (!label || !m_list)
    return;
  WCHAR folder[MAX_PATH] = {};
  const DWORD attributes = path && path[0] ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    wcsncpy(folder, path, MAX_PATH - 1);
  } else if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_PERSONAL, TRUE)) {
    return;
  }
  SetWindowTextW(label, folder);
  ShellItem* item = nullptr;
  SendMessageW(label, kLabelGetFolder, 0, reinterpret_cast<LPARAM>(&item));
  if (item)
    ShowFolder(item);
}

void FilesView::ShowFolder(ShellItem* folder) {
  WCHAR path[MAX_PATH] = {};
  if (!TakeFolder(folder, path))
    return;
  if (m_list)
    m_list->ShowFolder(folder);
}

BOOL FilesView::TakeFolder(ShellItem* folder, WCHAR* path) {
  if (!folder || !folder->folder)
    return FALSE;
  folder->folder->GetDisplayNameOf(folder, kDisplayFullPath, path, MAX_PATH);
  m_showingBin = (folder->attributes & kItemRecycled) != 0;
  if (!m_showingBin) {
    wcsncpy(m_lastFolder, path, MAX_PATH - 1);
    m_lastFolder[MAX_PATH - 1] = 0;
  }
  WatchFolder(path);
  return TRUE;
}

// One folder is watched at a time: the previous one is given up first.
// The root is watched beside it: a storage card comes and goes as a folder
// of the root, and the list follows a card it shows (its files go with it
// and come back with it).
void FilesView::WatchFolder(const WCHAR* path) {
  HWND window = m_host->MainWindow();
  if (!window || !path || !path[0])
    return;
  StopWatching();
  WCHAR folder[MAX_PATH];
  wcsncpy(folder, path, MAX_PATH - 1);
  folder[MAX_PATH - 1] = 0;
  SHCHANGENOTIFYENTRY entry = {static_cast<DWORD>(kWatchedEvents), folder, FALSE};
  m_watching = SHChangeNotifyRegister(window, &entry);
  if (wcscmp(folder, u"\\") == 0)
    return;
  WCHAR root[] = u"\\";
  SHCHANGENOTIFYENTRY cards = {static_cast<DWORD>(kWatchedCardEvents), root, FALSE};
  m_watching = SHChangeNotifyRegister(window, &cards) || m_watching;
}

void FilesView::StopWatching() {
  if (m_watching)
    SHChangeNotifyDeregister(m_host->MainWindow());
  m_watching = FALSE;
}

void FilesView::OnShellChange(const _FILECHANGENOTIFY* notify) {
  if (notify && (notify->fci.uFlags & SHCNF_PATH) && (notify->fci.dwAttributes & FILE_ATTRIBUTE_HIDDEN))
    return;
  HWND label = LabelWindow();
  ShellItem* folder = nullptr;
  if (label)
    SendMessageW(label, kLabelGetFolder, 0, reinterpret_cast<LPARAM>(&folder));
  // The folder is watched already: only the list is brought up to date.
  // Rows the user selected stay selected (a command chosen meanwhile acts
  // on them); only a list without a selection marks the current file.
  const BOOL selected = m_list && m_list->HasSelection();
  if (folder && m_list)
    m_list->ShowFolder(folder);
  if (m_list && !selected)
    m_list->SetCurrentFile(m_host->CurrentPath());
}

void FilesView::OnFolderEntered(ShellItem* folder) {
  WCHAR path[MAX_PATH] = {};
  if (!TakeFolder(folder, path))
    return;
  if (HWND label = LabelWindow())
    SetWindowTextW(label, path);
}

// ---- The engine's events ----

void FilesView::OnRecorderOpened(BOOL ok) {
  if (ok && m_list)
    m_list->SetCurrentFile(m_host->CurrentPath());
}

void FilesView::OnClosed() {
  if (m_list)
    m_list->SetCurrentFile(nullptr);
}

void FilesView::OnPlayerOpened(BOOL ok) {
  HWND label = LabelWindow();
  if (!ok || !label || !m_list)
    return;
  WCHAR folder[MAX_PATH];
  wcsncpy(folder, m_host->CurrentPath(), MAX_PATH - 1);
  folder[MAX_PATH - 1] = 0;
  WCHAR* cut = wcsrchr(folder, u'\\');
  if (cut) {
    cut[cut == folder ? 1 : 0] = 0;
    WCHAR shown[MAX_PATH] = {};
    GetWindowTextW(label, shown, MAX_PATH);
    if (_wcsicmp(folder, shown) != 0 && !ShownInTheBin(folder))
      GoToFolder(folder);
  }
  m_list->SetCurrentFile(m_host->CurrentPath());
}

// A file played from the Recycle Bin lies in a bin's own hidden folder;
// the bin the list shows holds it already.
BOOL FilesView::ShownInTheBin(const WCHAR* folder) const {
  WCHAR bin[MAX_PATH];
  return m_showingBin && GetRecycleBinFolder(folder, bin) && _wcsicmp(bin, folder) == 0;
}

// ---- Stepping ----

void FilesView::StepFile(int direction) {
  WCHAR path[MAX_PATH];
  if (m_list && m_list->StepFile(direction, path))
    OpenFile(path, TheSettings.GetDword(kSettingAutoPlayNext) != 0);
}

BOOL FilesView::SelectNextFile(WCHAR* path) {
  path[0] = 0;
  return m_list && m_list->StepFile(1, path);
}

void FilesView::OpenFile(const WCHAR* path, BOOL start) {
  if (!m_host->StartPlaying(path, start))
    m_host->ShowError();
}

BOOL FilesView::PlaySelected() {
  WCHAR path[MAX_PATH];
  if (!m_list || !m_list->GetSelectedPath(path))
    return FALSE;
  OpenFile(path, TRUE);
  return TRUE;
}

BOOL FilesView::IsCurrentRecording(const WCHAR* path) {
  const WCHAR* current = m_host->CurrentPath();
  return path && current && current[0] && _wcsicmp(path, current) == 0;
}

// ---- Menus and commands ----

void FilesView::UpdateMenu(HMENU menu) {
  if (!menu || !m_list)
    return;
  if (m_popup) {
    while (GetMenuItemCount(menu) > 0)
      DeleteMenu(menu, 0, MF_BYPOSITION);
    m_list->FillMenu(menu, nullptr);
    return;
  }
  UpdateMainMenu(menu);
}

// The Action menu's Files submenu: in single-file mode the File commands of
// the current recording, in list mode those of the selection.
void FilesView::UpdateMainMenu(HMENU menu) {
  const BOOL single = SingleFileMode();
  if (single) {
    const BOOL playing = m_host->EngineMode() == kPlayerMode;
    EnableMenuItem(menu, kFilesSubmenu, MF_BYPOSITION | (playing ? MF_ENABLED : MF_GRAYED));
    WCHAR text[64];
    LoadResString(IDS_CMD_BROWSE_FILES, text, 64);
    ModifyMenuW(menu, kCmdBrowseFolder, MF_BYCOMMAND | MF_STRING, kCmdBrowseFiles, text);
    LoadResString(IDS_FILE_MENU, text, 64);
    HMENU files = GetSubMenu(menu, kFilesSubmenu);
    ModifyMenuW(menu, kFilesSubmenu, MF_BYPOSITION | MF_POPUP | (playing ? MF_ENABLED : MF_GRAYED),
                reinterpret_cast<UINT_PTR>(files), text);
  }
  HMENU files = GetSubMenu(menu, kFilesSubmenu);
  if (!files)
    return;
  while (GetMenuItemCount(files) > 0)
    DeleteMenu(files, 0, MF_BYPOSITION);
  ShellItem* current = single ? m_host->CurrentItem() : nullptr;
  m_list->FillMenu(files, current);
  FreeShellItem(current);
  if (single) {
    DeleteMenu(files, kCmdNewFolder, MF_BYCOMMAND);
    DeleteMenu(files, kViewItemOfFile, MF_BYPOSITION);
  }
}

// In list mode the list's commands act on its selection whatever the
// engine does; in single-file mode on the current recording while a file
// is open in the player.
BOOL FilesView::OnCommand(UINT command) {
  const BOOL toList = m_popup || !SingleFileMode() || m_host->EngineMode() == kPlayerMode;
  if (m_list && toList) {
    ShellItem* current = ActsOnCurrentRecording() ? m_host->CurrentItem() : nullptr;
    const BOOL handled = m_list->HandleCommand(command, current);
    FreeShellItem(current);
    if (handled)
      return TRUE;
  }
  if (command == kCmdBrowseFolder && (!SingleFileMode() || m_popup))
    return BrowseFolder();
  if (command == kCmdBrowseFolder || command == kCmdBrowseFiles) {
    if (m_list && m_label && m_filesFrame)
      m_host->RunFilesPopup(this, m_filesFrame);
    return TRUE;
  }
  return FALSE;
}

BOOL FilesView::BrowseFolder() {
  HWND label = LabelWindow();
  if (!m_list || !label)
    return TRUE;
  WCHAR path[MAX_PATH] = {};
  GetWindowTextW(label, path, MAX_PATH);
  HWND owner = m_popup ? m_popup->Handle() : m_host->MainWindow();
  ShellItem* folder = nullptr;
  if (!ChooseFolderToOpen(owner, IDS_OPEN_FOLDER, path) || !(folder = FolderItemOfChoice(path)))
    return TRUE;
  ShowFolder(folder);
  // The label takes the item over; a label that is gone cannot.
  if (!IsWindow(label) || !SendMessageW(label, kLabelSetFolder, 0, reinterpret_cast<LPARAM>(folder)))
    FreeShellItem(folder);
  return TRUE;
}

// ---- Export, properties, rename and delete ----

BOOL FilesView::CommandFile(const WCHAR* target, WCHAR* path) {
  path[0] = 0;
  if (target) {
    wcsncpy(path, target, MAX_PATH - 1);
    path[MAX_PATH - 1] = 0;
    return TRUE;
  }
  const WCHAR* current = m_host->CurrentPath();
  if (ActsOnCurrentRecording() && current && current[0]) {
    wcsncpy(path, current, MAX_PATH - 1);
    path[MAX_PATH - 1] = 0;
    return TRUE;
  }
  return m_list && m_list->GetSelectedPath(path);
}

void FilesView::ExportFile(const WCHAR* target) {
  WCHAR path[MAX_PATH];
  if (!CommandFile(target, path))
    return;
  const BOOL fromPlayer = IsCurrentRecording(path) && m_host->EngineMode() == kPlayerMode;
  if (fromPlayer)
    m_host->StopPlayback();
  if (m_host->Export(GetForegroundWindow(), path, fromPlayer) && m_list)
    m_list->ShowFolder(nullptr);
}

void FilesView::ShowProperties(const WCHAR* target) {
  WCHAR path[MAX_PATH];
  CommandFile(target, path);
  const BOOL fromPlayer = IsCurrentRecording(path) && m_host->EngineMode() == kPlayerMode;
  m_host->ShowProperties(GetForegroundWindow(), path, fromPlayer);
}

// In single-file mode with the popup closed the new name is asked here;
// otherwise the list edits it in place.
void FilesView::AskNewName(WCHAR* path, BOOL* handled) {
  if (!ActsOnCurrentRecording()) {
    *handled = FALSE;
    return;
  }
  *handled = TRUE;
  WCHAR* nameStart = wcsrchr(path, u'\\');
  if (!nameStart)
    return;
  WCHAR name[MAX_PATH];
  wcscpy(name, nameStart + 1);
  WCHAR extension[MAX_PATH] = {};
  if (WCHAR* dot = wcsrchr(name, u'.')) {
    wcscpy(extension, dot);
    *dot = 0;
  }
  WCHAR entered[MAX_PATH] = {};
  if (!m_host->AskText(m_host->MainWindow(), IDS_RENAME_FILE, IDS_ENTER_FILE_NAME, name, entered) || !entered[0])
    return;
  const size_t folderChars = static_cast<size_t>(nameStart - path) + 1;
  if (folderChars + wcslen(entered) + wcslen(extension) >= MAX_PATH) {
    // A cut name would be another file's: the name stays, and the user is told.
    ReportActionFailed(IDS_FM_CANNOT_RENAME, path, ERROR_FILENAME_EXCED_RANGE, FALSE);
    return;
  }
  wcscpy(nameStart + 1, entered);
  wcscat(nameStart + 1, extension);
}

void FilesView::DeleteQuestion(WCHAR* text) {
  LoadResString(ActsOnCurrentRecording() ? IDS_ASK_DELETE_ACTIVE_FILE : IDS_DELETE_SELECTED_ITEMS, text, MAX_PATH);
}

// ---- The elements' events ----

int FilesView::OnElementEvent(SkinElement* sender, int code, int value, int extra) {
  return static_cast<int>(OnElementEventWide(sender, code, value, extra));
}

intptr_t FilesView::OnElementEventWide(SkinElement*, int code, intptr_t value, intptr_t extra) {
  const WCHAR* path = reinterpret_cast<const WCHAR*>(value);
  switch (code) {
    case kFolderChosen:
      ShowFolder(reinterpret_cast<ShellItem*>(extra));
      break;
    case kCurrentMoving:
      if (IsCurrentRecording(path))
        m_host->CloseAll();
      break;
    case kCurrentMoved:
      OpenFile(path, FALSE);
      break;
    case kFileActivated:
      if (m_popup)
        m_popup->EndDialog(IDOK);
      OpenFile(path, TRUE);
      break;
    case kFolderEntered:
      OnFolderEntered(reinterpret_cast<ShellItem*>(value));
      break;
    case kLabelEditStarts:
      m_host->EnableButtons(FALSE);
      break;
    case kLabelEditEnds:
      m_host->EnableButtons(TRUE);
      break;
    case kExportAsked:
      ExportFile(path);
      break;
    case kPropertiesAsked:
      ShowProperties(path);
      break;
    case kFileRenamed:
      m_host->RenameBookmarks(path, reinterpret_cast<const WCHAR*>(extra));
      break;
    case kFileCopied:
      m_host->CopyBookmarks(path, reinterpret_cast<const WCHAR*>(extra));
      break;
    case kFileDeleting:
      if (IsCurrentRecording(path))
        m_host->CloseAll();
      m_host->RemoveBookmarks(path);
      break;
    case kDeleteQuestion:
      DeleteQuestion(reinterpret_cast<WCHAR*>(value));
      break;
    case kRenameAsked:
      AskNewName(reinterpret_cast<WCHAR*>(value), reinterpret_cast<BOOL*>(extra));
      break;
    default:
      break;
  }
  return 0;
}
