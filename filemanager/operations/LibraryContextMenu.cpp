// The library's command object.

#include "filemanager/operations/LibraryContextMenu.h"

#include "filemanager/operations/ActionFailed.h"
#include "filemanager/sending/BtSendToAdapter.h"
#include "filemanager/sending/EncryptionAdapter.h"
#include "filemanager/dialogs/FileDialogResults.h"
#include "filemanager/dialogs/FileDialogs.h"
#include "filemanager/operations/FileOp.h"
#include "filemanager/properties/FormatCardDialog.h"
#include "filemanager/sending/ObexTransfer.h"
#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/recycle/RecycleOperations.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/properties/ShowProperties.h"
#include "filemanager/system/SystemUtilities.h"
#include "filemanager/items/ZipFolderSupport.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "foundation/StorageCards.h"
#include "resources/resource.h"

#include <shlobj.h>

#include <new>

namespace {

// Answers which commands fit a selection, fills its menu and runs the chosen command. A command
// passes through three stages: the archive support gets it first when an archive is involved, then
// the steps that run once for the whole selection, and what is left goes item by item through a
// FileOp. The stages share one CommandState, which is set at creation, restarted for each command
// and lent to every FileOp. The per-item stage keeps a strict order: prepare, run the items, make
// the bin's index durable, notify the views, finish.
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80004005);
constexpr WORD kRootOrNetwork = kItemRoot | kItemInNetwork | kItemNetwork;
// MakeCopyName gives up after this number, so a folder full of copies ends in an error and not in
// an endless search.
constexpr int kLastCopyNumber = 9999;
// The extension the encryption library gives its files.
constexpr WCHAR kEncryptedExtension[] = u"txf";

// The kind of an item is kept in flags, while the folder, archive and recycled bits tested below
// are kept in attributes. All four tests take a null item and answer no.
BOOL IsFileSystem(const ShellItem* item) {
  return item && (item->flags & kItemKindFileSystem);
}

BOOL IsFolder(const ShellItem* item) {
  return item && (item->attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL IsArchive(const ShellItem* item) {
  return item && (item->attributes & kItemZipArchive);
}

BOOL IsRecycled(const ShellItem* item) {
  return item && (item->attributes & kItemRecycled);
}

// Needs a buffer of MAX_PATH. The path is emptied first, and an empty answer counts as failure, so
// a caller may also test path[0] in place of the result.
BOOL FullPath(const ShellItem* item, WCHAR* path) {
  path[0] = 0;
  return item && item->folder && item->folder->GetDisplayNameOf(item, kDisplayFullPath, path, MAX_PATH) && path[0];
}

// The name without a leading "Copy of " or "Copy (N) of ", so that copies
// of copies do not pile up prefixes.
const WCHAR* CopyBaseName(const WCHAR* name, const WCHAR* copyOf, const WCHAR* copyNumberOf) {
  // An empty resource text would match every name, hence the test of length. The character after
  // the prefix is read only once the whole prefix has matched, so it lies within the name or is
  // its terminator.
  size_t length = wcslen(copyOf);
  if (length && _wcsnicmp(name, copyOf, length) == 0 && name[length] == u' ')
    return name + length + 1;
  // Splits the numbered text at its "%d": what stands before it is the head, what follows is the
  // tail. With "Copy (%d) of" the head is "Copy (" and the tail ") of", so "Copy (12) of a.txt"
  // gives "a.txt".
  const WCHAR* number = wcsstr(copyNumberOf, u"%d");
  if (!number)
    return name;
  size_t head = static_cast<size_t>(number - copyNumberOf);
  if (_wcsnicmp(name, copyNumberOf, head) != 0)
    return name;
  const WCHAR* cursor = name + head;
  // At least one digit is required; "Copy () of a.txt" is an ordinary name and is kept whole.
  if (*cursor < u'0' || *cursor > u'9')
    return name;
  while (*cursor >= u'0' && *cursor <= u'9')
    ++cursor;
  const WCHAR* tail = number + 2;
  size_t tailLength = wcslen(tail);
  if (_wcsnicmp(cursor, tail, tailLength) != 0 || cursor[tailLength] != u' ')
    return name;
  // One prefix is taken off per call: "Copy of Copy of a.txt" gives "Copy of a.txt".
  return cursor + tailLength + 1;
}

// The Recycle Bin as the owner's views name it: "\" and its title (MAX_PATH).
void RecycleBinViewPath(WCHAR* path) {
  path[0] = u'\\';
  LoadResString(IDS_RECYCLE_BIN, path + 1, MAX_PATH - 1);
}

}  // namespace

// Finds a free name beside path and writes it to out (MAX_PATH); path must itself be shorter than
// MAX_PATH. With the English texts, "\Docs\a.txt" gives "\Docs\Copy of a.txt", then "\Docs\Copy
// (2) of a.txt" when that one is taken. The name is only looked up, not reserved. On FALSE out is
// untouched and the last error tells why.
BOOL MakeCopyName(const WCHAR* path, WCHAR* out) {
  WCHAR copyOf[kSharedTextBufferChars];
  WCHAR copyNumberOf[kSharedTextBufferChars];
  LoadResString(IDS_FM_COPY_OF, copyOf, kSharedTextBufferChars);
  LoadResString(IDS_FM_COPY_N_OF, copyNumberOf, kSharedTextBufferChars);
  WCHAR base[MAX_PATH];
  wcsncpy(base, CopyBaseName(NamePartOrPath(path), copyOf, copyNumberOf), MAX_PATH - 1);
  base[MAX_PATH - 1] = 0;
  // The folder part is everything before the name, with its closing backslash; the format below
  // adds none.
  size_t folderLength = static_cast<size_t>(NamePartOrPath(path) - path);
  WCHAR folder[MAX_PATH];
  wcsncpy(folder, path, folderLength);
  folder[folderLength] = 0;
  // Larger than a path may be, so that a name that is too long is built whole and refused by the
  // length test, not cut short into the name of some other file.
  WCHAR candidate[2 * MAX_PATH + kSharedTextBufferChars];
  for (int number = 1; number <= kLastCopyNumber; ++number) {
    WCHAR prefix[kSharedTextBufferChars + 16];
    if (number == 1)
      wcscpy(prefix, copyOf);
    else
      swprintf(prefix, kSharedTextBufferChars + 16, copyNumberOf, number);
    swprintf(candidate, 2 * MAX_PATH + kSharedTextBufferChars, u"%s%s %s", folder, prefix, base);
    if (wcslen(candidate) >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return FALSE;
    }
    // Any path whose attributes cannot be read counts as free.
    if (GetFileAttributesW(candidate) == INVALID_FILE_ATTRIBUTES) {
      wcscpy(out, candidate);
      return TRUE;
    }
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return FALSE;
}

// Keeps the caller's items array by pointer, without copying it: the array and its items must
// outlive the object. Null items force the count to 0, so the loops over the items never touch the
// pointer. Returns null when memory runs out.
LibraryContextMenu* LibraryContextMenu::Create(HWND owner, UINT count, ShellItem* const* items, DWORD flags) {
  LibraryContextMenu* menu = new (std::nothrow) LibraryContextMenu();
  if (!menu)
    return nullptr;
  menu->m_state.owner = owner;
  menu->m_state.count = items ? count : 0;
  menu->m_state.items = items;
  menu->m_state.flags = flags;
  return menu;
}

// There is no reference count: the first call destroys the object, and with it the state that a
// FileOp would still refer to.
HRESULT LibraryContextMenu::Release() {
  delete this;
  return 0;
}

// Null items or items without a handler are refused before anything runs.
BOOL LibraryContextMenu::ItemsAreValid() const {
  // An empty selection passes, since some commands need no items; those that do test the count
  // themselves.
  for (UINT i = 0; i < m_state.count; ++i) {
    if (!m_state.items[i] || !m_state.items[i]->folder)
      return FALSE;
  }
  return TRUE;
}

// One such item among many is enough. Items that are not of the file system are left out of the
// test, whatever their other flags.
BOOL LibraryContextMenu::AnyRootOrNetwork() const {
  for (UINT i = 0; i < m_state.count; ++i) {
    if (IsFileSystem(m_state.items[i]) && (m_state.items[i]->flags & kRootOrNetwork))
      return TRUE;
  }
  return FALSE;
}

// The first item's handler answers for the whole selection. It gets the wanted bit in the mask and
// may clear it; the capability holds only if the call succeeds and the bit is still set.
BOOL LibraryContextMenu::KeepsCapability(DWORD capability) const {
  const ShellItem* first = First();
  DWORD capabilities = capability;
  return first && first->folder &&
         first->folder->GetAttributesOf(m_state.count, m_state.items, &capabilities) == 0 &&
         (capabilities & capability);
}

// Both commands for several items or a folder; for one file, Decrypt only
// for an encrypted file (".txf") and Encrypt only for any other.
BOOL LibraryContextMenu::CryptApplies(UINT command) const {
  const ShellItem* first = First();
  if (!first || !CryptingAvailable() || !IsFileSystem(first) || AnyRootOrNetwork() ||
      (first->attributes & (kItemVirtual | kItemRecycled)))
    return FALSE;
  // The contents of a folder or a mixed selection are not examined here, so both commands are
  // offered.
  if (m_state.count > 1 || IsFolder(first))
    return TRUE;
  WCHAR extension[MAX_PATH] = u"";
  if (first->folder)
    first->folder->GetDisplayNameOf(first, kDisplayExtension, extension, MAX_PATH);
  // A file whose extension cannot be had keeps the empty text and counts as not encrypted, so it
  // is offered Encrypt.
  const BOOL encrypted = _wcsicmp(extension, kEncryptedExtension) == 0;
  return command == kCmdDecrypt ? encrypted : !encrypted;
}

BOOL LibraryContextMenu::ArchiveSupport() const {
  ZipFolderSupport* zip = GetZipFolderSupport();
  return zip && zip->IsEnabled();
}

// 0 means that the command applies; each other value means that it does not, and the menu code
// below compares with 0 only. The two unnamed arguments play no part.
HRESULT LibraryContextMenu::QueryCommandState(UINT command, uintptr_t, uintptr_t) {
  if (!ItemsAreValid())
    return -1;
  const ShellItem* first = First();
  UINT count = m_state.count;
  BOOL rootOrNetwork = AnyRootOrNetwork();
  switch (command) {
    case kCmdCopy:
    case kCmdMove:
    case kCmdCreateShortcut:
    case kCmdCreateProgramShortcut:
    case kCmdDelete:
      // Only the first item decides here. An item of kItemKindOther passes without being of the
      // file system.
      return first && ((IsFileSystem(first) && !(first->flags & (kItemRoot | kItemNetwork))) ||
                       (first->flags & kItemKindOther))
                 ? 0
                 : -1;
    case kCmdRename:
    case kCmdMoveAs:
      return KeepsCapability(kCanRename) ? 0 : -1;
    // These do not depend on the selection, so they are available even with no items.
    case kCmdProperties:
    case kCmdNewFolder:
    case kCmdMapDrive:
    case kCmdUnmapDrive:
    case kCmdReceive:
    case kCmdFormat:
    case kCmdEmptyRecycleBin:
      return 0;
    case kCmdEncrypt:
    case kCmdDecrypt:
      return CryptApplies(command) ? 0 : kFailed;
    case kCmdDuplicate:
      // Every item must be a real file: one folder or virtual item in the selection takes the
      // command away.
      if (!first)
        return -1;
      for (UINT i = 0; i < count; ++i) {
        const ShellItem* item = m_state.items[i];
        if (!IsFileSystem(item) || IsFolder(item) || (item->attributes & kItemVirtual))
          return -1;
      }
      return 0;
    case 30014:
    case 30015:
      return -1;
    case kCmdMail:
    case kCmdSendEmpty:
      // A single item outside the file system is accepted; one inside it must be neither a root
      // nor a network item.
      return count == 1 && (!IsFileSystem(first) || !(first->flags & (kItemNetwork | kItemRoot))) ? 0 : -1;
    case kCmdCompress:
      return ArchiveSupport() && !rootOrNetwork && first && !IsArchive(first) && !(first->flags & kItemKindOther) &&
                     !(first->attributes & (kItemVirtual | kItemRecycled))
                 ? 0
                 : -1;
    case kCmdExtract:
    case kCmdComment:
    case kCmdVerifyArchive:
      // An archive must be the only item, whereas with kItemKindOther in first place the count
      // does not matter.
      return ArchiveSupport() && ((count == 1 && IsArchive(first)) || (first && (first->flags & kItemKindOther)))
                 ? 0
                 : -1;
    case kCmdSendInfrared:
      return first && IsFileSystem(first) && !rootOrNetwork ? 0 : -1;
    case kCmdSendBluetooth:
      // Either way of sending will do: the adapter, or the sockets that the per-item walk uses.
      // RunSingleStep chooses between them.
      return first && IsFileSystem(first) && !rootOrNetwork && (BtSendToAvailable() || BluetoothSocketsAvailable())
                 ? 0
                 : -1;
    case kCmdRestore:
      return first && KeepsCapability(kCanRestore) ? 0 : -1;
    case kCmdCopyAs:
      return count == 1 && IsFileSystem(first) ? 0 : -1;
    default:
      return count ? 0 : -1;
  }
}

// The command number is also the id of its text, so each command put in a menu needs a string
// resource of the same number. The position moves on only after a successful insert, which leaves
// no gap for the next entry.
BOOL LibraryContextMenu::InsertEntry(HMENU menu, UINT* position, UINT command) {
  WCHAR text[kSharedTextBufferChars];
  LoadResString(command, text, kSharedTextBufferChars);
  if (!InsertMenuW(menu, *position, MF_BYPOSITION | MF_STRING, command, text))
    return FALSE;
  ++*position;
  return TRUE;
}

// A storage card as the layer lists it: a top-level folder among the cards.
BOOL LibraryContextMenu::IsListedCard(const ShellItem* item) const {
  WCHAR path[MAX_PATH];
  // Windows CE marks the folders of mounted storage as temporary, which sorts out ordinary folders
  // cheaply. The path must then be a single part: "\Storage Card" passes, "\Storage Card\Docs"
  // does not.
  if (!IsFileSystem(item) || !(item->attributes & FILE_ATTRIBUTE_TEMPORARY) || !FullPath(item, path) ||
      path[0] != u'\\' || wcspbrk(path + 1, u"\\/"))
    return FALSE;
  return IsStorageCardName(path + 1);
}

// Entries go in from position on, and the first case that fits ends the search: the folder's own
// menu, roots and network, recycled items, and last the archive and card entries. For that last
// group the result is 0 only when an archive entry went in; Format alone does not change it.
HRESULT LibraryContextMenu::QueryContextMenu(HMENU menu, UINT position, UINT flags) {
  if (!menu || !ItemsAreValid())
    return -1;
  const ShellItem* first = First();
  // The menu of the folder itself, not of items in it: one entry and a separator that sets it off
  // from what follows.
  if (flags & kMenuOfFolder) {
    BOOL bin = m_state.count == 1 && (first->flags & kItemRecycleBin);
    InsertEntry(menu, &position, bin ? kCmdEmptyRecycleBin : kCmdNewFolder);
    InsertMenuW(menu, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    return 0;
  }
  if (AnyRootOrNetwork()) {
    if (m_state.count == 1 && IsFileSystem(first) && (first->flags & kItemNetwork)) {
      InsertEntry(menu, &position, kCmdMapDrive);
      return 0;
    }
    return -1;
  }
  // A selection that can be restored gets this one entry and none of the archive or card entries.
  if (QueryCommandState(kCmdRestore, 0, 0) == 0) {
    InsertEntry(menu, &position, IsFolder(first) ? kCmdEmptyRecycleBin : kCmdRestore);
    return -1;
  }
  HRESULT result = -1;
  if (QueryCommandState(kCmdExtract, 0, 0) == 0) {
    // The submenu belongs to this code until InsertMenuW has attached it; from then on it is
    // destroyed along with the parent menu. When any step fails it must be destroyed here, which
    // also drops the entries it already has.
    HMENU archive = CreatePopupMenu();
    UINT inner = 0;
    WCHAR title[kSharedTextBufferChars];
    if (archive && InsertEntry(archive, &inner, kCmdExtract) && InsertEntry(archive, &inner, kCmdComment) &&
        InsertEntry(archive, &inner, kCmdVerifyArchive) &&
        InsertMenuW(menu, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(archive),
                    LoadResString(IDS_FM_ZIP_ARCHIVE, title, kSharedTextBufferChars))) {
      ++position;
      result = 0;
    } else if (archive) {
      DestroyMenu(archive);
    }
  } else if (QueryCommandState(kCmdCompress, 0, 0) == 0 && InsertEntry(menu, &position, kCmdCompress)) {
    result = 0;
  }
  if (m_state.count == 1 && IsListedCard(first))
    InsertEntry(menu, &position, kCmdFormat);
  return result;
}

// Decides whether the archive support gets the command first. The argument must be null for
// Rename, because that command's argument is a text and not an item.
BOOL LibraryContextMenu::ForwardsToArchive(UINT command, const ShellItem* argument) const {
  if (!ArchiveSupport())
    return FALSE;
  BOOL anyOther = FALSE;
  for (UINT i = 0; i < m_state.count; ++i)
    anyOther = anyOther || (m_state.items[i]->flags & kItemKindOther);
  // For copy and move only the two ends count: a destination that is an archive, or items of
  // kItemKindOther. Copying an archive file to an ordinary folder is thus a plain file copy. This
  // test must stay before the next one, which would claim that case.
  if (command == kCmdCopy || command == kCmdMove)
    return IsArchive(argument) || (argument && (argument->flags & kItemKindOther)) || anyOther;
  // Delete is left out so that an archive goes through the ordinary deletion and can reach the
  // Recycle Bin.
  if (m_state.count == 1 && IsArchive(First()) && command != kCmdDelete)
    return TRUE;
  return (command != kCmdRename && IsArchive(argument)) || command == kCmdCompress;
}

// Rename takes a text as argument, the other commands an item or nothing. RunMoveAs calls this
// method again for several items, so it has to cope with being entered from within a running
// command.
HRESULT LibraryContextMenu::InvokeCommand(UINT command, uintptr_t argument, uintptr_t reserved) {
  if (!ItemsAreValid())
    return kFailed;
  m_state.StartCommand(command);
  const ShellItem* argumentItem = command == kCmdRename ? nullptr : reinterpret_cast<const ShellItem*>(argument);
  if (ForwardsToArchive(command, argumentItem)) {
    // A copy is handed over, so changes the archive support makes to the flags do not reach the
    // state.
    DWORD flags = m_state.flags;
    HRESULT result = GetZipFolderSupport()->InvokeCommand(command, argument, reserved, m_state.owner, m_state.count,
                                                         m_state.items, &flags);
    // A failure of the archive support is not final: the command is then tried as an ordinary one.
    // Only Rename stops here.
    if (result >= 0)
      return 0;
    if (command == kCmdRename)
      return kFailed;
  }
  BOOL handled = FALSE;
  HRESULT result = RunSingleStep(command, argument, &handled);
  if (handled)
    return result;
  return RunPerItem(command, argumentItem);
}

// Runs the commands that treat the selection as a whole. When handled comes back FALSE nothing was
// done, the result has no meaning and the caller goes on to RunPerItem.
HRESULT LibraryContextMenu::RunSingleStep(UINT command, uintptr_t argument, BOOL* handled) {
  *handled = TRUE;
  // Under Rename this pointer really addresses the new name, so it must not be read as an item
  // there.
  const ShellItem* argumentItem = reinterpret_cast<const ShellItem*>(argument);
  WCHAR path[MAX_PATH];
  switch (command) {
    case kCmdMail:
      if (m_state.count != 1 || !FullPath(First(), path) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return kFailed;
      return StartMail(m_state.owner, path) ? 0 : kFailed;
    case kCmdSendEmpty:
      if (m_state.count == 1 && FullPath(First(), path) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        EmptySend(m_state.owner);
      return kFailed;
    case kCmdReceive:
      RunObexReceive(m_state.owner);
      // Received files are expected in the user's documents folder, so its views are told to
      // refresh, whatever the outcome of the transfer.
      if (SHGetSpecialFolderPath(m_state.owner, path, CSIDL_PERSONAL, FALSE))
        m_state.Notify(kEventFolderChanged, path, nullptr);
      return 0;
    case kCmdMapDrive:
    case kCmdUnmapDrive:
      ReportActionFailed(IDS_FM_NO_NETWORK, nullptr, kErrorUnknown, FALSE);
      return 0;
    case kCmdNewFolder: {
      if (!FullPath(argumentItem, path))
        return kFailed;
      FileOp operation(m_state);
      return operation.NewFolder(path) ? 0 : kFailed;
    }
    case kCmdRename:
      return RunRename(reinterpret_cast<const WCHAR*>(argument), TRUE);
    case kCmdMoveAs:
      return RunMoveAs(argumentItem);
    case kCmdEmptyRecycleBin:
      return EmptyBin();
    case kCmdSendBluetooth:
      // Without the adapter the command is handed on, and RunItem sends the files one by one over
      // the sockets.
      if (!BtSendToAvailable()) {
        *handled = FALSE;
        return 0;
      }
      return SendWithBtSendTo(m_state.owner, m_state.items, m_state.count) ? 0 : kFailed;
    case kCmdProperties: {
      // Without items the argument item's own properties.
      ShellItem* single = const_cast<ShellItem*>(argumentItem);
      BOOL own = m_state.count > 0;
      if (!own && !single)
        return kFailed;
      return ShowProperties(m_state.owner, own ? m_state.count : 1, own ? m_state.items : &single) ? 0 : kFailed;
    }
    case kCmdFormat:
      if (m_state.count != 1 || !FullPath(First(), path))
        return kFailed;
      return ShowFormatCard(m_state.owner, &m_state, path) ? 0 : kFailed;
    default:
      *handled = FALSE;
      return 0;
  }
}

// A new name is a bare name; a full path comes only from the Save dialog
// of MoveAs, which checks it itself.
HRESULT LibraryContextMenu::RunRename(const WCHAR* newName, BOOL checkName) {
  // Only the first item is renamed, even when more are selected.
  WCHAR path[MAX_PATH];
  if (!m_state.count || !FullPath(First(), path))
    return kFailed;
  if (!newName || !newName[0]) {
    ShowActionFailed(IDS_FM_EMPTY_NAME, nullptr, nullptr, FALSE);
    return kFailed;
  }
  if (IsDotsOnlyName(newName)) {
    ShowActionFailed(IDS_FM_DOTS_NAME, nullptr, nullptr, FALSE);
    return kFailed;
  }
  if (checkName && HasBadNameCharacter(newName)) {
    ShowActionFailed(IDS_FM_BAD_NAME_CHARS, nullptr, nullptr, FALSE);
    return kFailed;
  }
  FileOp operation(m_state);
  if (!operation.Rename(path, newName))
    return kFailed;
  // By now the old path may be gone from the storage, so folder or file is taken from the item's
  // stored attributes and not asked of the file system.
  m_state.Notify(IsFolder(First()) ? kEventFolderChanged : kEventFileRenamed, path, nullptr);
  return 0;
}

// The Save dialog chooses the target: a new path for one item (renamed or
// moved there), a folder for several (moved into it). Several items keep
// their names, so the dialog asks only for the folder then.
HRESULT LibraryContextMenu::RunMoveAs(const ShellItem* startFolder) {
  if (!m_state.count)
    return kFailed;
  const BOOL single = m_state.count == 1;
  WCHAR name[MAX_PATH] = u"";
  if (single)
    First()->folder->GetDisplayNameOf(First(), kDisplayName, name, MAX_PATH);
  // Goes into the dialog as the starting folder and comes back as the chosen path. The documents
  // folder steps in when no start folder is given or its path cannot be had.
  WCHAR target[MAX_PATH] = u"";
  if (!startFolder || !FullPath(startFolder, target))
    SHGetSpecialFolderPath(m_state.owner, target, CSIDL_PERSONAL, FALSE);
  FileDialogParams params = {};
  params.lStructSize = sizeof params;
  params.hwndOwner = m_state.owner;
  params.lpstrFile = target;
  params.nMaxFile = MAX_PATH;
  params.nFilterIndex = 1;
  params.lpstrFileTitle = single ? name : nullptr;
  params.Flags = single ? 0 : kSaveMultipleFiles;
  // Closing the dialog without a choice is no failure.
  if (!ShowSaveDialog(&params))
    return 0;
  m_state.Notify(kEventSavePathChosen, target, nullptr);
  if (single)
    return RunRename(target, FALSE);
  ShellItem* folder = nullptr;
  // Several items can only go into a folder that exists already; it is not created here.
  if (!IsExistingFolder(target) || ItemFromPath(target, &folder) != 0 || !folder)
    return kFailed;
  // The folder item is the argument of the nested command and must live until that returns, so it
  // is freed only afterwards.
  HRESULT result = InvokeCommand(kCmdMove, reinterpret_cast<uintptr_t>(folder), 0);
  FreeShellItem(folder);
  return result;
}

HRESULT LibraryContextMenu::EmptyBin() {
  // Any answer but Yes leaves the bin as it is and counts as success.
  if (ShowMessageBox(m_state.owner, MB_YESNO | MB_ICONQUESTION, IDS_RECYCLE_BIN, IDS_ASK_EMPTY_RECYCLE_BIN) != IDYES)
    return 0;
  EmptyRecycleBin();
  WCHAR path[MAX_PATH];
  RecycleBinViewPath(path);
  m_state.Notify(kEventFolderChanged, path, nullptr);
  return 0;
}

// Runs a command over the items with one FileOp, so they share its buffers and progress window. It
// stops at the first item that returns 0 or less, or on a cancel; items already done stay done.
HRESULT LibraryContextMenu::RunPerItem(UINT command, const ShellItem* argument) {
  if (!m_state.count)
    return kFailed;
  WCHAR destination[MAX_PATH] = u"";
  // Length of the destination without a closing backslash, where the item names are joined on: 5
  // for both "\Docs" and "\Docs\", 0 for the root "\".
  size_t insertAt = 0;
  if (argument && FullPath(argument, destination)) {
    insertAt = wcslen(destination);
    if (insertAt && destination[insertAt - 1] == u'\\')
      --insertAt;
  }
  BOOL needsDestination = command == kCmdCopy || command == kCmdMove || command == kCmdCopyAs ||
                          command == kCmdCreateShortcut || command == kCmdCreateProgramShortcut;
  if (needsDestination && !destination[0])
    return kFailed;
  FileOp operation(m_state);
  // A refusal returns at once, before any item is touched and without notifying the views.
  if (!operation.Prepare(command, destination))
    return kFailed;
  // Prepare has already run for the move. From here on RunItem and NotifyClosing both see a
  // delete, so the change must come before the loop.
  if (command == kCmdMove && IsRecycled(argument)) {
    // Moving onto the Recycle Bin deletes into it, whatever the settings.
    command = kCmdDelete;
    m_state.recycleBinDisabled = 0;
    m_state.recycleLimit = 100;
  }
  // Stays TRUE once set. EndRecycling stands to the left of the || below so that it is called even
  // when an item has failed already.
  BOOL failed = FALSE;
  BOOL unknown = FALSE;
  for (UINT i = 0; i < m_state.count && !m_state.cancelled; ++i) {
    const ShellItem* item = m_state.items[i];
    WCHAR path[MAX_PATH];
    // Items without a file behind them are passed over and do not count as failures.
    if (!IsFileSystem(item) || !FullPath(item, path))
      continue;
    // Compared after the item to catch failures the user chose to go on from. If one file of a
    // folder fails and the walk continues, done is 1 but the count has risen, and the command
    // still reports failure.
    const DWORD failuresBefore = ActionFailedCount();
    int done = RunItem(operation, command, path, item->attributes, destination, insertAt);
    // A cancelled item is not done: the operation stopped halfway through it.
    if (done > 0 && m_state.cancelled)
      done = 0;
    // RunItem returns a negative value only for a command it does not know. That ends the loop and
    // suppresses the closing notification.
    unknown = done < 0;
    // An item whose failure the user chose to go on from failed all the same.
    failed = failed || done == 0 || ActionFailedCount() != failuresBefore;
    if (done <= 0)
      break;
  }
  // The bin's index is on the storage before the command tells its end.
  failed = !operation.EndRecycling() || failed;
  if (!unknown)
    NotifyClosing(command, argument, destination, insertAt);
  // Its result can be ignored: whether the bin's index was kept is already known from EndRecycling
  // above.
  operation.Finish();
  // Several items: one that failed fails the command too.
  return failed ? kFailed : 0;
}

// Copies onto the item's own place become copies under a new name. Copying "\Docs\a.txt" into
// "\Docs" makes target equal to path, so the walk writes "\Docs\Copy of a.txt". The other clashes,
// such as a folder copied into itself, are refused with the offending path shown.
int LibraryContextMenu::CopyItem(FileOp& operation, const WCHAR* path, const WCHAR* target) {
  WCHAR offending[MAX_PATH];
  WCHAR copyTarget[MAX_PATH];
  wcscpy(copyTarget, target);
  if (FileOp::CheckDestination(offending, path, target)) {
    if (wcscmp(path, target) != 0) {
      ReportActionFailed(IDS_FM_SAME_FOLDER, offending, kErrorUnknown, FALSE);
      return 0;
    }
    if (!MakeCopyName(target, copyTarget)) {
      ReportActionFailed(IDS_FM_CANNOT_COPY, path, 0, FALSE);
      return 0;
    }
  }
  return operation.Walk(path, copyTarget, &FileOp::CopyOne);
}

// A cancelled item failed; a folder that the operation left halfway
// through has changed all the same.
int LibraryContextMenu::NotifyCancelledFolder(BOOL folder, const WCHAR* path) {
  if (folder)
    m_state.Notify(kEventFolderChanged, path, nullptr);
  return 0;
}

// An item that left its place is reported gone; one that is still there
// (its move or delete failed, or was skipped) is not, though a folder may
// have lost part of what it held.
void LibraryContextMenu::NotifyItemLeft(DWORD goneEvent, BOOL folder, const WCHAR* path) {
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
    m_state.Notify(goneEvent, path, nullptr);
  else if (folder)
    m_state.Notify(kEventFolderChanged, path, nullptr);
}

// Returns 1 to go on, 0 to stop and -1 for an unknown command. The destination is shared by all
// the items and must not be changed here.
int LibraryContextMenu::RunItem(FileOp& operation, UINT command, const WCHAR* path, DWORD attributes,
                                WCHAR* destination, size_t insertAt) {
  BOOL folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  BOOL recycled = (attributes & kItemRecycled) != 0;
  BOOL archive = (attributes & kItemZipArchive) != 0;
  WCHAR target[MAX_PATH];
  if (command == kCmdCopy || command == kCmdMove) {
    // Hides the BOOL of the same name inside this block. It holds the destination up to insertAt,
    // so the join does not meet a closing backslash.
    WCHAR folder[MAX_PATH];
    wcsncpy(folder, destination, insertAt);
    folder[insertAt] = 0;
    if (!JoinPathIfFits(target, folder, NamePartOrPath(path))) {
      ReportActionFailed(command == kCmdCopy ? IDS_FM_CANNOT_COPY : IDS_FM_CANNOT_MOVE, path,
                         ERROR_FILENAME_EXCED_RANGE, FALSE);
      return 0;
    }
  }
  switch (command) {
    case kCmdCopy:
      return CopyItem(operation, path, target);
    case kCmdCopyAs:
      return CopyItem(operation, path, destination);
    case kCmdDuplicate:
      // Returns 1 so that a folder is passed over and the items after it still run.
      if (folder)
        return 1;
      if (!MakeCopyName(path, target)) {
        ReportActionFailed(IDS_FM_CANNOT_COPY, path, 0, FALSE);
        return 0;
      }
      // Needs no CheckDestination: MakeCopyName has just found a name that was free in the same
      // folder.
      return operation.Walk(path, target, &FileOp::CopyOne);
    case kCmdMove: {
      WCHAR offending[MAX_PATH];
      // Unlike a copy, a move onto its own place is not given a new name but refused.
      if (FileOp::CheckDestination(offending, path, target)) {
        ShowActionFailed(IDS_FM_SAME_FOLDER, nullptr, nullptr, FALSE);
        return 0;
      }
      if (!operation.Walk(path, target, &FileOp::MoveOne))
        return 0;
      // Walk can return nonzero although the user cancelled, so the flag is tested separately
      // before the item is reported as moved.
      if (m_state.cancelled)
        return NotifyCancelledFolder(folder || archive, path);
      // The bin forgets an item only when its file has really left; after a skipped move the file
      // is still there and must stay listed.
      if (recycled && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        ForgetRecycled(path);
      NotifyItemLeft(folder || archive ? kEventFolderChanged : kEventFileGone, folder || archive, path);
      return 1;
    }
    case kCmdEncrypt:
      // The empty target is right for encrypting, decrypting and sending: those operations write
      // no file to a path given here.
      if (!operation.Walk(path, u"", &FileOp::EncryptOne))
        return 0;
      if (archive && !m_state.cancelled)
        m_state.Notify(kEventFolderChanged, path, nullptr);
      return 1;
    case kCmdDecrypt:
      return operation.Walk(path, u"", &FileOp::DecryptOne);
    case kCmdSendInfrared:
      return operation.Walk(path, u"", &FileOp::SendOne);
    case kCmdSendBluetooth:
      return BluetoothSocketsAvailable() ? operation.Walk(path, u"", &FileOp::SendOne) : 0;
    case kCmdCreateShortcut:
    case kCmdCreateProgramShortcut:
      return operation.CreateShortcut(path, destination, command == kCmdCreateProgramShortcut);
    case kCmdDelete:
      // The recycled flag tells DeleteItem that the item is in the bin already and is not to be
      // recycled once more.
      if (!operation.DeleteItem(path, recycled))
        return 0;
      if (m_state.cancelled)
        return NotifyCancelledFolder(folder, path);
      // An archive outside the bin is reported like a folder, one inside the bin like a file.
      NotifyItemLeft(folder || (archive && !recycled) ? kEventFolderGone : kEventFileGone, folder, path);
      return 1;
    case kCmdRestore:
      if (!RestoreRecycled(operation, path) || m_state.cancelled)
        return 0;
      NotifyItemLeft(folder || archive ? kEventFolderGone : kEventFileGone, folder, path);
      return 1;
    default:
      return -1;
  }
}

// Tells the views once, after all the items, which folder gained something. It shortens
// destination in place, so nothing may use that buffer as a full path afterwards.
void LibraryContextMenu::NotifyClosing(UINT command, const ShellItem* argument, WCHAR* destination,
                                       size_t insertAt) {
  BOOL toDestination = command == kCmdMove || command == kCmdCopy || command == kCmdEncrypt ||
                       command == kCmdDecrypt || command == kCmdSendInfrared || command == kCmdSendBluetooth ||
                       command == kCmdCreateShortcut || command == kCmdCreateProgramShortcut ||
                       command == kCmdDuplicate;
  if (toDestination && destination[0]) {
    // Cuts off a closing backslash. For the root insertAt is 0, and cutting at 1 keeps the "\"
    // itself.
    destination[insertAt ? insertAt : 1] = 0;
    // An archive as destination is a file, so the folder that holds it is reported: "\Docs\a.zip"
    // becomes "\Docs". An archive directly under the root keeps its own path, as cutting there
    // would leave nothing.
    if (IsArchive(argument)) {
      WCHAR* last = wcsrchr(destination, u'\\');
      if (last && last != destination)
        *last = 0;
    }
    // When the items came from the bin, its view is refreshed in place of the destination.
    if (IsRecycled(First()))
      RecycleBinViewPath(destination);
    m_state.Notify(kEventFolderChanged, destination, nullptr);
    return;
  }
  // The delete meant here is the one RunPerItem made out of a move onto the bin. A plain delete
  // needs no closing notification, as RunItem has reported its items one by one.
  if (command == kCmdRestore || (command == kCmdDelete && IsRecycled(argument)))
    m_state.Notify(kEventFolderChanged, destination, nullptr);
}
