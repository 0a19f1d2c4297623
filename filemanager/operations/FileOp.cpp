// The file-operation engine.

#include "filemanager/operations/FileOp.h"

#include "filemanager/operations/ActionFailed.h"
#include "filemanager/operations/CopiesInProgress.h"
#include "filemanager/sending/ObexTransfer.h"
#include "filemanager/sending/EncryptionAdapter.h"
#include "filemanager/dialogs/ProgressMsg.h"
#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/recycle/RecycleOperations.h"
#include "filemanager/recycle/RecycleSession.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/system/SystemUtilities.h"
#include "foundation/FileFinder.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/PtrArray.h"
#include "foundation/ResourceStrings.h"
#include "foundation/StorageCards.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include <vocel/unnamedfile.h>

namespace {

constexpr DWORD kProgressUpdateBytes = 131072;
constexpr DWORD kWaitCursorBytes = 5000000;
// A rename across volumes shows a progress window from this size on.
constexpr DWORD kRenameDirectBytes = 262144;
constexpr int kFilesWithoutProgress = 10;
constexpr int kLastNewFolderSuffix = 998;
constexpr DWORD kRomAttributes = FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE;
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

BOOL Exists(const WCHAR* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name an existing entry is stored under (a path may spell it in
// another case) into name (MAX_PATH).
BOOL GetStoredName(const WCHAR* path, WCHAR* name) {
  WIN32_FIND_DATAW data;
  if (!FindFile(path, &data))
    return FALSE;
  wcscpy(name, data.cFileName);
  return TRUE;
}

BOOL IsStoredSpelling(const WCHAR* path) {
  WCHAR stored[MAX_PATH];
  return GetStoredName(path, stored) && wcscmp(stored, NamePartOrPath(path)) == 0;
}

// Whether two paths of one folder lead to the same existing entry. A
// storage may hold names that differ only in case: each path then finds
// the entry spelled as it is, and the two are different files.
BOOL NamesSameEntry(const WCHAR* first, const WCHAR* second) {
  const size_t folderChars = static_cast<size_t>(NamePartOrPath(first) - first);
  if (folderChars != static_cast<size_t>(NamePartOrPath(second) - second) ||
      _wcsnicmp(first, second, folderChars) != 0)
    return FALSE;
  WCHAR firstName[MAX_PATH];
  WCHAR secondName[MAX_PATH];
  return GetStoredName(first, firstName) && GetStoredName(second, secondName) && wcscmp(firstName, secondName) == 0;
}

int CountFolderFiles(const WCHAR* folder, ULONGLONG* totalBytes, DWORD bigFile, DWORD* largeFileSeen) {
  WCHAR pattern[MAX_PATH];
  if (!JoinPathIfFits(pattern, folder, u"*"))
    return 0;
  int files = 0;
  FileFinder finder;
  for (BOOL found = finder.First(pattern); found; found = finder.Next()) {
    if (!finder.IsWanted(FALSE, FALSE))
      continue;
    const WIN32_FIND_DATAW& entry = finder.findData;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      WCHAR child[MAX_PATH];
      if (JoinPathIfFits(child, folder, entry.cFileName))
        files += CountFolderFiles(child, totalBytes, bigFile, largeFileSeen);
      continue;
    }
    ++files;
    *totalBytes += static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    if (entry.nFileSizeHigh || entry.nFileSizeLow > bigFile)
      *largeFileSeen = 1;
  }
  ResetIdleTimer();
  return files;
}

// The names in one folder listing, files apart from folders.
struct FolderListing {
  PtrArray files;
  PtrArray folders;
};

BOOL AddName(PtrArray* list, const WCHAR* name) {
  size_t bytes = (wcslen(name) + 1) * sizeof(WCHAR);
  WCHAR* copy = static_cast<WCHAR*>(malloc(bytes));
  if (!copy)
    return FALSE;
  memcpy(copy, name, bytes);
  if (list->Append(copy))
    return TRUE;
  free(copy);
  return FALSE;
}

// Why a search stopped: 0 at the end of the listing (or an empty folder),
// else the error that kept the folder from being listed (a pulled card, a
// folder gone), which must not pass for an empty folder.
DWORD SearchEndError(BOOL first) {
  const DWORD error = GetLastError();
  if (error == ERROR_NO_MORE_FILES || error == ERROR_SUCCESS || (first && error == ERROR_FILE_NOT_FOUND))
    return 0;
  return error;
}

// The names of the entries that pattern finds (but "." and ".."), files
// into files and folders into folders (which may be the same list), in the
// order found; the listing ends early on a cancel. 0, or the error when a
// name could not be kept or the folder not be listed.
DWORD ListNames(const WCHAR* pattern, PtrArray* files, PtrArray* folders, const DWORD& cancelled) {
  FileFinder finder;
  BOOL first = TRUE;
  for (BOOL found = finder.First(pattern); found && !cancelled; found = finder.Next(), first = FALSE) {
    if (!finder.IsWanted(FALSE, FALSE))
      continue;
    PtrArray* list = (finder.findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? folders : files;
    if (!AddName(list, finder.findData.cFileName))
      return ERROR_NOT_ENOUGH_MEMORY;
  }
  return cancelled ? 0 : SearchEndError(first);
}

// One entry of a folder as its listing found it.
struct ListedEntry {
  WIN32_FILE_ATTRIBUTE_DATA data;
  WCHAR name[1];
};

ListedEntry* NewListedEntry(const WIN32_FIND_DATAW& found) {
  const size_t chars = wcslen(found.cFileName) + 1;
  ListedEntry* entry = static_cast<ListedEntry*>(malloc(sizeof(ListedEntry) + chars * sizeof(WCHAR)));
  if (!entry)
    return nullptr;
  entry->data.dwFileAttributes = found.dwFileAttributes;
  entry->data.ftCreationTime = found.ftCreationTime;
  entry->data.ftLastAccessTime = found.ftLastAccessTime;
  entry->data.ftLastWriteTime = found.ftLastWriteTime;
  entry->data.nFileSizeHigh = found.nFileSizeHigh;
  entry->data.nFileSizeLow = found.nFileSizeLow;
  memcpy(entry->name, found.cFileName, chars * sizeof(WCHAR));
  return entry;
}

// The entries that pattern finds (but "." and ".."), with what the listing
// tells of each, so that a walk asks the storage about every folder once;
// the listing ends early on a cancel. 0, or the error when an entry could
// not be kept or the folder not be listed.
DWORD ListEntries(const WCHAR* pattern, PtrArray* entries, const DWORD& cancelled) {
  constexpr int kListingGrowStep = 256;
  entries->growStep = kListingGrowStep;
  FileFinder finder;
  BOOL first = TRUE;
  for (BOOL found = finder.First(pattern); found && !cancelled; found = finder.Next(), first = FALSE) {
    if (!finder.IsWanted(FALSE, FALSE))
      continue;
    ListedEntry* entry = NewListedEntry(finder.findData);
    if (!entry)
      return ERROR_NOT_ENOUGH_MEMORY;
    if (!entries->AppendKeeping(entry)) {
      free(entry);
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  return cancelled ? 0 : SearchEndError(first);
}

}  // namespace

// --- progress ------------------------------------------------------------------

DWORD FileOp::SendProgress(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_state.progressWindow)
    return 0;
  return SendMessageW(m_state.progressWindow, message, wParam, lParam) ? 1 : 0;
}

DWORD FileOp::StepTotal(WPARAM amount, LPARAM relative) {
  if (SendProgress(kProgressStepTotal, amount, relative))
    m_state.cancelled = 1;
  return m_state.cancelled;
}

DWORD FileOp::ShowProgressItem(const WCHAR* path, const WCHAR* second, Operation operation) {
  if (!m_state.progressWindow)
    return m_state.cancelled;
  if (operation == &FileOp::CopyOne || operation == &FileOp::MoveOne) {
    SendProgress(kProgressSetLine1, 0, reinterpret_cast<LPARAM>(path));
    SendProgress(kProgressSetLine2, 0, reinterpret_cast<LPARAM>(second));
    return m_state.cancelled;
  }
  SendProgress(kProgressSetLine2, 0, reinterpret_cast<LPARAM>(path));
  return StepTotal(kProgressStep, 0);
}

void FileOp::SetProgressTexts(UINT command) {
  UINT title = IDS_FM_COPY_FILES;
  UINT label1 = 0;
  UINT label2 = IDS_FM_TO;
  switch (command) {
    case kCmdCopy:
    case kCmdDuplicate:
      label1 = IDS_FM_FROM;
      break;
    case kCmdMove:
    case kCmdRestore:
      title = IDS_FM_MOVE_FILES;
      label1 = IDS_FM_FROM;
      break;
    case kCmdDelete:
      title = IDS_FM_DELETE_FILES;
      label2 = IDS_FM_DELETE;
      break;
    case kCmdEncrypt:
      title = IDS_FM_ENCRYPT_FILES;
      label2 = IDS_FM_ENCRYPT;
      break;
    case kCmdDecrypt:
      title = IDS_FM_DECRYPT_FILES;
      label2 = IDS_FM_DECRYPT;
      break;
    case kCmdSendInfrared:
    case kCmdSendBluetooth:
      title = command == kCmdSendInfrared ? IDS_FM_SENDING : IDS_FM_SENDING_BLUETOOTH;
      label1 = IDS_FM_DEVICE;
      label2 = IDS_FM_FILE;
      break;
    default:
      break;
  }
  WCHAR text[kSharedTextBufferChars];
  SendProgress(kProgressSetTitle, 0, reinterpret_cast<LPARAM>(LoadResString(title, text, kSharedTextBufferChars)));
  if (label1)
    SendProgress(kProgressSetLabel1, 0, reinterpret_cast<LPARAM>(LoadResString(label1, text, kSharedTextBufferChars)));
  SendProgress(kProgressSetLabel2, 0, reinterpret_cast<LPARAM>(LoadResString(label2, text, kSharedTextBufferChars)));
  PumpMessages();
}

// --- set-up and end ----------------------------------------------------------------

BOOL FileOp::AllocateCopyBuffer() {
  delete[] m_state.copyBuffer;
  m_state.copyBuffer = nullptr;
  for (DWORD size = kCopyBufferBytes; size && !m_state.copyBuffer; size /= 2) {
    m_state.copyBuffer = new (std::nothrow) BYTE[size];
    m_state.copyBufferSize = m_state.copyBuffer ? size : 0;
  }
  return m_state.copyBuffer != nullptr;
}

DWORD FileOp::CountItems(BOOL shortcutMode, ULONGLONG* totalBytes) {
  *totalBytes = 0;
  DWORD bigFile = m_state.copyBufferSize ? m_state.copyBufferSize : kCopyBufferBytes;
  DWORD files = 0;
  for (UINT i = 0; i < m_state.count; ++i) {
    const ShellItem* item = m_state.items[i];
    WCHAR path[MAX_PATH];
    if (!item || !(item->flags & kItemKindFileSystem) || !GetItemPath(item, path, MAX_PATH))
      continue;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
      continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!shortcutMode)
        files += CountFolderFiles(path, totalBytes, bigFile, &m_state.largeFileSeen);
    } else {
      ++files;
      *totalBytes += static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
      if (data.nFileSizeHigh || data.nFileSizeLow > bigFile)
        m_state.largeFileSeen = 1;
    }
    ResetIdleTimer();
  }
  return files;
}

int FileOp::Prepare(UINT command, WCHAR* destination) {
  m_state.largeFileSeen = 0;
  m_state.moveByRename = 0;
  m_state.encryptionContext = nullptr;
  m_state.obexConnection = nullptr;
  WCHAR first[MAX_PATH] = u"";
  const ShellItem* firstItem = m_state.count ? m_state.items[0] : nullptr;
  if (firstItem && (firstItem->flags & kItemKindFileSystem))
    GetItemPath(firstItem, first, MAX_PATH);
  m_askOnFailure = m_state.count > 1 || (firstItem && (firstItem->attributes & FILE_ATTRIBUTE_DIRECTORY));

  if (command == kCmdMove && destination && destination[0]) {
    // Each item on its own: one item on another volume makes the move copy.
    m_state.moveByRename = 1;
    for (UINT i = 0; i < m_state.count; ++i) {
      WCHAR path[MAX_PATH];
      const ShellItem* item = m_state.items[i];
      if (item && (item->flags & kItemKindFileSystem) && GetItemPath(item, path, MAX_PATH) &&
          !IsSameVolume(path, destination))
        m_state.moveByRename = 0;
    }
  } else if (command == kCmdRestore) {
    m_state.moveByRename = 1;
  } else if (command == kCmdDelete) {
    RecycleSettings settings = ReadRecycleSettings();
    m_state.recycleBinDisabled = settings.disabled ? 1 : 0;
    m_state.recycleLimit = settings.percent;
  }
  if ((command == kCmdEncrypt || command == kCmdDecrypt) &&
      !BeginEncryption(m_state, m_state.owner, command == kCmdEncrypt))
    return 0;
  const BOOL sends = command == kCmdSendInfrared || command == kCmdSendBluetooth;
  if (sends) {
    const BOOL bluetooth = command == kCmdSendBluetooth;
    if (!destination || (bluetooth && !BluetoothSocketsAvailable()) ||
        !ObexPrepare(m_state, m_state.owner, destination, bluetooth)) {
      // A connection that did not open goes now: the operation ends here.
      ObexClose(m_state);
      return 0;
    }
  }

  BOOL copies = command == kCmdCopy || command == kCmdDuplicate || command == kCmdCopyAs ||
                (command == kCmdMove && !m_state.moveByRename);
  if (copies || sends)
    AllocateCopyBuffer();

  // The device's name only goes to the progress window: it is no folder to
  // tell the owner about when the operation ends.
  WCHAR device[MAX_PATH] = u"";
  if (sends) {
    wcscpy(device, destination);
    destination[0] = 0;
  }
  // The count only sizes the progress window: without one there is nothing to count.
  if (m_state.flags & kCmdFlagNoProgress)
    return 1;
  BOOL shortcutMode = command == kCmdCreateShortcut || command == kCmdCreateProgramShortcut;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ULONGLONG totalBytes = 0;
  DWORD files = CountItems(shortcutMode, &totalBytes);
  SetCursor(previous);

  BOOL byteMode = !shortcutMode && command != kCmdDelete && !m_state.moveByRename;
  if (!byteMode && files < kFilesWithoutProgress)
    return 1;
  ProgressParams params = {kProgressParamsSize, m_state.owner, nullptr, 0, 0, 0, 0};
  params.range = byteMode ? static_cast<DWORD>(totalBytes > 0xFFFFFFFFull ? 0xFFFFFFFFull : totalBytes) : files;
  m_state.twoBars = (copies || sends || command == kCmdEncrypt || command == kCmdDecrypt) && files > 1 &&
                    m_state.largeFileSeen;
  m_state.progressWindow =
      m_state.twoBars ? CreateProgressWindowWithFileBar(&params) : CreateProgressWindow(&params);
  if (m_state.progressWindow) {
    SetProgressTexts(command);
    if (sends)
      SendProgress(kProgressSetLine1, 0, reinterpret_cast<LPARAM>(device));
    SendProgress(kProgressSetFileRange, kFileBarFull, kFileBarFull);
    KeepAwake(TRUE);
    ResetIdleTimer();
  }
  return 1;
}

BOOL FileOp::EndRecycling() {
  RecycleSession* session = m_state.recycleSession;
  if (!session)
    return TRUE;
  const BOOL kept = session->Finish();
  if (!kept)
    ReportActionFailed(IDS_FM_CANNOT_DELETE, session->FailedPath(), 0, FALSE);
  m_state.EndRecycling();
  return kept;
}

BOOL FileOp::Finish() {
  // What the bin's index took is durable before the command reports.
  const BOOL kept = EndRecycling();
  // Left listed when the list would not take it: settled later, harmlessly.
  UnlistFinishedCopies();
  ObexClose(m_state);
  if (m_state.progressWindow) {
    KeepAwake(FALSE);
    DestroyWindow(m_state.progressWindow);
    PumpMessages();
  }
  ShowEncryptionSummary(m_state);
  EndEncryption(m_state);
  m_state.progressWindow = nullptr;
  delete[] m_state.copyBuffer;
  m_state.copyBuffer = nullptr;
  m_state.copyBufferSize = 0;
  delete[] m_state.tempName;
  m_state.tempName = nullptr;
  m_state.encryptionContext = nullptr;
  m_state.obexConnection = nullptr;
  SetCursor(nullptr);
  return kept;
}

int FileOp::SendOne(const WCHAR* source, const WCHAR*) {
  return ObexSendFile(*this, source);
}

int FileOp::EncryptOne(const WCHAR* source, const WCHAR*) {
  return CryptOne(*this, source, TRUE);
}

int FileOp::DecryptOne(const WCHAR* source, const WCHAR*) {
  return CryptOne(*this, source, FALSE);
}

// --- checks --------------------------------------------------------------------------

namespace {

void CopyWithBackslashes(WCHAR* to, const WCHAR* from) {
  do {
    *to++ = *from == u'/' ? u'\\' : *from;
  } while (*from++);
}

// The try-th of target's 256 temporary names counted from start: target
// and ".$" with one hex byte.
void FormatTempName(const WCHAR* target, int start, int tryNumber, WCHAR* name) {
  swprintf(name, kTempNameChars, u"%s.$%X", target, (start + tryNumber) & 0xFF);
}

}  // namespace

int FileOp::CheckDestination(WCHAR* offending, const WCHAR* source, const WCHAR* target) {
  size_t targetLength = wcslen(target);
  size_t sourceLength = wcslen(source);
  if (targetLength >= MAX_PATH || sourceLength >= MAX_PATH)
    return 0;
  // The file calls take "/" as a separator too: "\a/b" is "\a\b" here.
  WCHAR folder[MAX_PATH + 1];
  WCHAR path[MAX_PATH];
  CopyWithBackslashes(folder, target);
  CopyWithBackslashes(path, source);
  if (!targetLength || folder[targetLength - 1] != u'\\')
    wcscat(folder, u"\\");
  size_t folderLength = wcslen(folder);
  BOOL conflict;
  if (sourceLength > folderLength) {
    conflict = _wcsnicmp(path, folder, folderLength) == 0 && !wcschr(path + folderLength, u'\\');
  } else {
    size_t prefix = sourceLength && path[sourceLength - 1] == u'\\' ? sourceLength - 1 : sourceLength;
    conflict = _wcsnicmp(path, folder, prefix) == 0 && folder[prefix] == u'\\';
  }
  if (conflict)
    wcscpy(offending, source);
  return conflict ? 1 : 0;
}

// Only volumes that are storage cards differ from the device's: the
// device's own folders are one volume.
BOOL FileOp::IsSameVolume(const WCHAR* source, const WCHAR* target) {
  WCHAR sourceVolume[MAX_PATH];
  WCHAR targetVolume[MAX_PATH];
  BOOL sourceCard = GetCardFolderOf(source, sourceVolume);
  BOOL targetCard = GetCardFolderOf(target, targetVolume);
  if (!sourceCard && !targetCard)
    return TRUE;
  return sourceCard && targetCard && _wcsicmp(sourceVolume, targetVolume) == 0;
}

// --- the overwrite protocol ---------------------------------------------------------

// A free temporary name beside target into name (kTempNameChars): the
// target and ".$" with one hex byte, starting from a random value and
// trying each of the 256 once.
BOOL FileOp::MakeFreeName(const WCHAR* target, WCHAR* name) {
  int start;
  if (!FirstTempName(target, &start))
    return FALSE;
  for (int i = 0; i < 256; ++i) {
    FormatTempName(target, start, i, name);
    if (!Exists(name))
      return TRUE;
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return FALSE;
}

// Where the 256 temporary names of target start (random); FALSE with the
// last error set when target is too long to have any.
BOOL FileOp::FirstTempName(const WCHAR* target, int* start) {
  if (!m_randomSeeded) {
    srand(GetTickCount());
    m_randomSeeded = TRUE;
  }
  if (wcslen(target) + 4 >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  *start = rand() & 0xFF;
  return TRUE;
}

// The old file's temporary name, in the state's buffer.
BOOL FileOp::MakeTempName(const WCHAR* target) {
  if (!m_state.tempName) {
    m_state.tempName = new (std::nothrow) WCHAR[kTempNameChars];
    if (!m_state.tempName)
      return FALSE;
  }
  return MakeFreeName(target, m_state.tempName);
}

// Sets the old file at target aside under the temporary name, listed first
// so that a pulled card or a crash that follows cannot strand it there. A
// file that cannot be read, identified or listed is not moved at all.
BOOL FileOp::SetAside(const WCHAR* source, const WCHAR* target) {
  m_partialLeft[0] = 0;
  if (!MakeTempName(target) || !GetIdentifiedFileState(target, &m_old))
    return FALSE;
  m_old.attributes = m_tempAttributes & kSettableAttributes;
  if (!GetCopiedFileState(source, &m_copied))
    m_copied = CopiedFileState();
  if (!ListCopy(target, nullptr, m_state.tempName, m_old, m_copied)) {
    SetLastError(ERROR_WRITE_FAULT);  // the list of copies would not take it
    return FALSE;
  }
  if (MoveFileW(target, m_state.tempName)) {
    m_setAside = TRUE;
    return TRUE;
  }
  const DWORD error = GetLastError();
  UnlistCopy(target);
  SetLastError(error);
  return FALSE;
}

// Lists what is left of the copy to target: a partial that could not be
// removed, the old file while it is set aside.
void FileOp::ListWhatIsLeft(const WCHAR* target, BOOL asideLeft) {
  ListCopy(target, m_partialLeft[0] ? m_partialLeft : nullptr, asideLeft ? m_state.tempName : nullptr, m_old,
           m_copied, m_partialLeft[0] && m_partialIdentified ? &m_partialMade : nullptr);
}

int FileOp::StopUnlessAnswered(int answer) {
  if (answer)
    return kOverwriteSkip;
  m_state.cancelled = 1;
  return kOverwriteStop;
}

int FileOp::PrepareOverwrite(const WCHAR* source, const WCHAR* target, const WCHAR** temp, UINT messageId,
                             BOOL checkSource) {
  *temp = nullptr;
  m_setAside = FALSE;
  if (checkSource) {
    DWORD sourceAttributes = GetFileAttributesW(source);
    if (sourceAttributes != INVALID_FILE_ATTRIBUTES && (sourceAttributes & kRomAttributes))
      return StopUnlessAnswered(ReportActionFailed(messageId, source, kErrorSourceInRom, TRUE));
  }
  DWORD attributes = GetFileAttributesW(target);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return kOverwriteProceed;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return StopUnlessAnswered(ReportActionFailed(messageId, source, ERROR_ALREADY_EXISTS, TRUE));
  BOOL readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (!m_state.Confirm(kAskReplace | (readOnly ? kAskReadOnly : 0), target, source))
    return kOverwriteStop;
  if (readOnly)
    SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
  m_tempAttributes = attributes;
  if (SetAside(source, target)) {
    *temp = m_state.tempName;
    return kOverwriteProceed;
  }
  DWORD error = GetLastError();
  if (readOnly)
    SetFileAttributesW(target, attributes & kSettableAttributes);
  if (attributes & kRomAttributes) {
    return ShowMessageBox(nullptr, MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST, IDS_CAPTION_WARNING,
                          IDS_FM_DESTINATION_IN_ROM, NamePartOrPath(target)) == IDYES
               ? kOverwriteProceed
               : kOverwriteStop;
  }
  return StopUnlessAnswered(ReportActionFailed(IDS_FM_CANNOT_OVERWRITE, target, error, TRUE));
}

int FileOp::FinishOverwrite(const WCHAR* target, const WCHAR* temp, BOOL failed) {
  if (!temp)
    return 1;
  m_setAside = FALSE;
  if (!failed) {
    SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL);
    // One that cannot go now (a pulled card) goes when the card is back.
    ListWhatIsLeft(target, !DeleteFileW(temp));
    return 1;
  }
  // A failed copy never holds the target's name, so a file there is none of
  // ours to remove; the old file then stays under its temporary name.
  if (!Exists(target) && MoveFileW(temp, target)) {
    SetFileAttributesW(target, m_tempAttributes & kSettableAttributes);
    ListWhatIsLeft(target, FALSE);
    return 1;
  }
  // Listed still: put back when the card is in again.
  ListWhatIsLeft(target, TRUE);
  ReportActionFailed(IDS_FM_CANNOT_OVERWRITE, target, 0, FALSE);
  return 0;
}

// --- copying --------------------------------------------------------------------------

DWORD FileOp::CopyBytes(HANDLE from, HANDLE to, DWORD size) {
  BOOL fileBar = m_state.twoBars && size > m_state.copyBufferSize;
  DWORD pending = 0;
  DWORD copied = 0;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(from, m_state.copyBuffer, m_state.copyBufferSize, &read, nullptr))
      return GetLastError() ? GetLastError() : ERROR_READ_FAULT;
    if (!read)
      return 0;
    DWORD written = 0;
    if (!WriteFile(to, m_state.copyBuffer, read, &written, nullptr) || written != read)
      return GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    SendProgress(kProgressAddBytes, read, 0);
    pending += read;
    copied += read;
    if (pending > kProgressUpdateBytes || m_state.obexConnection || copied >= size) {
      StepTotal(pending, 1);
      if (!m_state.cancelled && fileBar && SendProgress(kProgressStepFile, pending, 1))
        m_state.cancelled = 1;
      pending = 0;
    }
    if (m_state.cancelled)
      return ERROR_CANCELLED;
  }
}

// The copy takes the target's name only once it is whole, so no cut-off
// file ever holds a real name. Where the storage can, it is written without
// any name: a crash, a cancel or a pulled card then leaves nothing of it,
// and nothing needs listing. Elsewhere it is written under a name of its
// own (the partial, hidden), listed with its identity as soon as it exists:
// one that a pulled card keeps from being removed now goes when the card is
// back, and only while it is still that file. Whatever holds target's name
// already is never replaced: the naming refuses it. A failure before the
// copy's file was made removes nothing.
DWORD FileOp::CopyData(const WCHAR* source, const WCHAR* target, BOOL allowShared) {
  m_partialLeft[0] = 0;
  m_partialIdentified = FALSE;
  SourceFile from = {INVALID_HANDLE_VALUE, {}, {}};
  if (!OpenSource(source, allowShared, &from))
    return GetLastError() ? GetLastError() : ERROR_READ_FAULT;
  WCHAR partial[kTempNameChars] = u"";
  if (from.handle == INVALID_HANDLE_VALUE && !MakeFreeName(target, partial))
    return GetLastError();
  if (!m_setAside)
    m_old = CopiedFileState();
  m_copied = from.state;
  SetCopyInHand(target);
  BOOL made = FALSE;
  DWORD error = from.handle != INVALID_HANDLE_VALUE ? CopyThroughBuffer(source, target, &from, partial, &made)
                                                    : CopyWhole(source, target, partial, &made);
  const BOOL named = partial[0] != 0;
  if (!error && named && !MoveFileW(partial, target))
    error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  if (!error && named)
    SetFileAttributesW(target, from.state.attributes & kSettableAttributes);
  else if (error && made && !RemoveMadePartial(partial))
    wcscpy(m_partialLeft, partial);
  if (!m_setAside && m_partialLeft[0])
    ListWhatIsLeft(target, FALSE);
  else if (!m_setAside && named)
    UnlistCopyLater(target, m_partialIdentified);
  SetCopyInHand(nullptr);
  return error && m_state.cancelled ? ERROR_CANCELLED : error;
}

// With a copy buffer the source is opened here and described through its
// handle; without one (the platform copies) it is described by its name.
// FALSE with the last error set when it cannot be read.
BOOL FileOp::OpenSource(const WCHAR* source, BOOL allowShared, SourceFile* from) {
  from->handle = INVALID_HANDLE_VALUE;
  if (!m_state.copyBuffer)
    return GetCopiedFileState(source, &from->state);
  HANDLE file = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE && allowShared &&
      (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION))
    file = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return FALSE;
  if (!GetCopiedFileStateOfHandle(file, &from->state, &from->accessed)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return FALSE;
  }
  from->handle = file;
  return TRUE;
}

// The partial under the first free name beside target (into partial), made
// by the create itself: a name taken meanwhile, in any case, fails it and
// the next is tried.
HANDLE FileOp::CreatePartial(const WCHAR* target, WCHAR* partial) {
  int start;
  if (!FirstTempName(target, &start))
    return INVALID_HANDLE_VALUE;
  for (int i = 0; i < 256; ++i) {
    FormatTempName(target, start, i, partial);
    HANDLE to = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN,
                            nullptr);
    if (to != INVALID_HANDLE_VALUE)
      return to;
    const DWORD error = GetLastError();
    // A folder under the name refuses the create as denied.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && !(error == ERROR_ACCESS_DENIED && Exists(partial)))
      return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// The file the copy to target writes: without a name where the storage
// can make one (partial stays empty), else a partial (its name into
// partial).
HANDLE FileOp::CreateCopyFile(const WCHAR* target, DWORD attributes, WCHAR* partial) {
  partial[0] = 0;
  HANDLE to = device::CreateUnnamedFileW(target, attributes);
  if (to == INVALID_HANDLE_VALUE && GetLastError() == ERROR_NOT_SUPPORTED)
    return CreatePartial(target, partial);
  return to;
}

BOOL FileOp::ListMadePartial(const WCHAR* target, const WCHAR* partial, HANDLE made) {
  m_partialIdentified = made != INVALID_HANDLE_VALUE ? ReadFileIdentityOfHandle(made, &m_partialMade)
                                                     : ReadFileIdentity(partial, &m_partialMade);
  // The whole copy is the partial under the target's name.
  m_copied.identified = m_partialIdentified;
  m_copied.file = m_partialMade;
  return ListCopy(target, partial, m_setAside ? m_state.tempName : nullptr, m_old, m_copied,
                  m_partialIdentified ? &m_partialMade : nullptr);
}

BOOL FileOp::RemoveMadePartial(const WCHAR* partial) {
  if (m_partialIdentified) {
    FileIdentity now;
    if (!ReadFileIdentity(partial, &now))
      return GetLastError() == ERROR_FILE_NOT_FOUND;  // gone; or out of reach, and then left listed
    if (!IsSameFile(now, m_partialMade))
      return TRUE;  // another file took the name: ours is gone, that one stays
  }
  SetFileAttributesW(partial, FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(partial) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// CopyFileW makes the partial itself: made once it answers anything but
// that the name was taken.
DWORD FileOp::CopyWhole(const WCHAR* source, const WCHAR* target, const WCHAR* partial, BOOL* made) {
  if (!CopyFileW(source, partial, TRUE)) {
    const DWORD error = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    *made = error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
            GetFileAttributesW(partial) != INVALID_FILE_ATTRIBUTES;
    return error;
  }
  *made = TRUE;
  SetFileAttributesW(partial, FILE_ATTRIBUTE_HIDDEN);
  if (!ListMadePartial(target, partial, INVALID_HANDLE_VALUE))
    return ERROR_WRITE_FAULT;  // the list of copies would not take it
  StepTotal(GetFileSizeByName(partial), 1);
  if (m_state.twoBars)
    SendProgress(kProgressSetFileRange, kFileBarFull, kFileBarFull);
  return 0;
}

// From the open source into the copy's new file (see CreateCopyFile);
// closes the source. 0, or the error (after a cancel the copy is incomplete
// whatever it says); a copy written without a name has taken target's name
// when it answers 0.
DWORD FileOp::CopyThroughBuffer(const WCHAR* source, const WCHAR* target, SourceFile* from, WCHAR* partial,
                                BOOL* made) {
  *made = FALSE;
  HANDLE to = CreateCopyFile(target, from->state.attributes & kSettableAttributes, partial);
  if (to == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    CloseHandle(from->handle);
    return error;
  }
  const BOOL unnamed = !partial[0];
  *made = !unnamed;  // a file without a name goes with its handle
  // The partial takes the source's creation time before its identity is
  // read: the times set when it is finished then leave that identity as it is.
  // The source is open without write sharing: its times are read once.
  SourceTimes times = {};
  times.read = TRUE;
  times.created = from->state.created;
  times.accessed = from->accessed;
  times.written = from->state.written;
  times.createdSet = SetFileTime(to, &times.created, nullptr, nullptr);
  // A partial is listed; so is a copy without a name that replaces an old
  // file set aside, so that settling after a crash knows the copy that took
  // the old file's name.
  if ((!unnamed || m_setAside) && !ListMadePartial(target, unnamed ? nullptr : partial, to)) {
    CloseHandle(from->handle);
    CloseHandle(to);
    return ERROR_WRITE_FAULT;  // the list of copies would not take it
  }
  DWORD size = static_cast<DWORD>(from->state.size);
  if (!size || size == INVALID_FILE_SIZE)
    size = GetFileSizeByName(source);
  if (m_state.progressWindow) {
    if (m_state.twoBars) {
      BOOL fileBar = size > m_state.copyBufferSize;
      SendProgress(kProgressSetFileRange, fileBar ? 0 : kFileBarFull, fileBar ? size : kFileBarFull);
    }
    SendProgress(kProgressRestartSpeed, 0, 0);
  }
  DWORD error = CopyBytes(from->handle, to, size);
  if (!error)
    error = FinishCopiedFile(to, times);
  else if (error == ERROR_DISK_FULL && !unnamed) {
    SetFilePointer(to, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(to);
  }
  if (!error && unnamed && !device::NameUnnamedFile(to))
    error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  CloseHandle(from->handle);
  if (!CloseHandle(to) && !error)
    error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  return error;
}

// The end and the times of the source; a card pulled now leaves the copy
// incomplete.
DWORD FileOp::FinishCopiedFile(HANDLE to, const SourceTimes& times) {
  if (!SetEndOfFile(to))
    return GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  if (times.read &&
      !SetFileTime(to, times.createdSet ? nullptr : &times.created, &times.accessed, &times.written))
    return GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  return 0;
}

int FileOp::ReportCopyFailure(UINT messageId, const WCHAR* source, DWORD code) {
  if (m_state.cancelled)
    return 0;
  return ReportActionFailed(messageId, source, code, m_askOnFailure);
}

int FileOp::CopyOne(const WCHAR* source, const WCHAR* target) {
  const WCHAR* temp = nullptr;
  if (PrepareOverwrite(source, target, &temp, IDS_FM_CANNOT_COPY, FALSE) != kOverwriteProceed)
    return m_state.cancelled ? 0 : 1;
  DWORD error = CopyData(source, target, TRUE);
  FinishOverwrite(target, temp, error != 0);
  if (error)
    return ReportCopyFailure(IDS_FM_CANNOT_COPY, source, error);
  if ((m_state.flags & kCmdFlagNotifyEach) && !m_state.cancelled)
    m_state.Notify(kEventFileCopied, source, target);
  return m_state.cancelled ? 0 : 1;
}

// A move on one volume renames; elsewhere it copies and deletes the source
// only once the copy is complete. A source that cannot be deleted then is
// reported: the file exists twice, nothing is lost.
int FileOp::MoveOne(const WCHAR* source, const WCHAR* target) {
  const WCHAR* temp = nullptr;
  if (PrepareOverwrite(source, target, &temp, IDS_FM_CANNOT_MOVE, FALSE) != kOverwriteProceed)
    return m_state.cancelled ? 0 : 1;
  if (IsSameVolume(source, target)) {
    StepTotal(kProgressStep, 0);
    BOOL moved = MoveFileW(source, target);
    DWORD error = GetLastError();
    FinishOverwrite(target, temp, !moved);
    if (!moved)
      return ReportActionFailed(IDS_FM_CANNOT_MOVE, source, error, TRUE);
  } else {
    DWORD error = CopyData(source, target, FALSE);
    FinishOverwrite(target, temp, error != 0);
    if (error)
      return m_state.cancelled ? 0 : ReportActionFailed(IDS_FM_CANNOT_MOVE, source, error, TRUE);
    if (m_state.cancelled)
      return 0;
    const DWORD sourceAttributes = GetFileAttributesW(source);
    SetFileAttributesW(source, FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(source)) {
      // The source that stays keeps its read-only and other bits.
      const DWORD error = GetLastError();
      if (sourceAttributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(source, sourceAttributes & kSettableAttributes);
      return ReportActionFailed(IDS_FM_CANNOT_DELETE, source, error, TRUE);
    }
  }
  if (m_state.flags & kCmdFlagNotifyEach)
    m_state.Notify(kEventFileMoved, source, target);
  return m_state.cancelled ? 0 : 1;
}

// --- walking folders ------------------------------------------------------------------

UINT FileOp::OperationMessage(Operation operation) const {
  if (operation == &FileOp::MoveOne)
    return IDS_FM_CANNOT_MOVE;
  if (operation == &FileOp::EncryptOne)
    return IDS_FM_CANNOT_ENCRYPT;
  if (operation == &FileOp::DecryptOne)
    return IDS_FM_CANNOT_DECRYPT;
  return IDS_FM_CANNOT_COPY;
}

int FileOp::Walk(const WCHAR* source, const WCHAR* target, Operation operation) {
  DWORD attributes = GetFileAttributesW(source);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return ShowActionFailed(IDS_FM_PATH_MISSING, source, nullptr, TRUE);
  ResetIdleTimer();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (ShowProgressItem(source, target, operation))
      return 1;
    return (this->*operation)(source, target);
  }
  WCHAR sourceFolder[MAX_PATH];
  WCHAR targetFolder[MAX_PATH];
  wcsncpy(sourceFolder, source, MAX_PATH - 1);
  sourceFolder[MAX_PATH - 1] = 0;
  wcsncpy(targetFolder, target, MAX_PATH - 1);
  targetFolder[MAX_PATH - 1] = 0;
  return WalkFolder(sourceFolder, targetFolder, operation);
}

int FileOp::WalkFolder(WCHAR* source, WCHAR* target, Operation operation) {
  // Operations without a target (sending) make no folders.
  const BOOL hasTarget = target[0] != 0;
  DWORD targetAttributes = hasTarget ? GetFileAttributesW(target) : FILE_ATTRIBUTE_DIRECTORY;
  if (targetAttributes == INVALID_FILE_ATTRIBUTES) {
    if (ShowProgressItem(target, nullptr, nullptr))
      return 1;
    if (!CreateDirectoryW(target, nullptr)) {
      ReportActionFailed(IDS_FM_CANNOT_MAKE_FOLDER, target, 0, FALSE);
      return 0;
    }
  } else if (!(targetAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ReportActionFailed(IDS_FM_CANNOT_MAKE_FOLDER, target, ERROR_ALREADY_EXISTS, FALSE);
    return 0;
  }

  FolderListing listing;
  WCHAR pattern[MAX_PATH];
  if (!JoinPathIfFits(pattern, source, u"*"))
    return ReportActionFailed(OperationMessage(operation), source, ERROR_FILENAME_EXCED_RANGE, TRUE);
  const DWORD listingError = ListNames(pattern, &listing.files, &listing.folders, m_state.cancelled);
  if (listingError == ERROR_NOT_ENOUGH_MEMORY) {
    ReportActionFailed(OperationMessage(operation), source, listingError, FALSE);
    return 0;
  }
  // A folder that cannot be listed keeps what it holds: nothing of it is
  // copied or moved, and a move leaves it in place.
  if (listingError)
    return ReportActionFailed(OperationMessage(operation), source, listingError, TRUE);

  for (int pass = 0; pass < 2; ++pass) {
    PtrArray& names = pass == 0 ? listing.files : listing.folders;
    for (int i = names.count - 1; i >= 0; --i) {
      const WCHAR* name = static_cast<const WCHAR*>(names.At(i));
      WCHAR sourcePath[MAX_PATH];
      WCHAR targetPath[MAX_PATH] = u"";
      if (!JoinPathIfFits(sourcePath, source, name) || (hasTarget && !JoinPathIfFits(targetPath, target, name))) {
        if (!ReportActionFailed(OperationMessage(operation), name, ERROR_FILENAME_EXCED_RANGE, TRUE))
          return 0;
        continue;
      }
      int result;
      if (pass == 1)
        result = WalkFolder(sourcePath, targetPath, operation);
      else
        result = ShowProgressItem(sourcePath, targetPath, operation) ? 1 : (this->*operation)(sourcePath, targetPath);
      if (!result)
        return 0;
      if (m_state.cancelled)
        return 1;
    }
  }
  if (operation == &FileOp::MoveOne && _wcsicmp(source, target) != 0)
    return RemoveMovedFolder(source, target);
  return 1;
}

int FileOp::RemoveMovedFolder(const WCHAR* source, const WCHAR*) {
  if (ShowProgressItem(source, nullptr, nullptr))
    return 1;
  // A folder that still holds something (a file that was skipped) stays.
  if (RemoveDirectoryW(source))
    m_state.Notify(kEventFolderGone, source, nullptr);
  return 1;
}

// --- deleting --------------------------------------------------------------------------

int FileOp::DeleteItem(const WCHAR* path, BOOL alreadyRecycled) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
    return 0;
  return DeleteEntry(path, data, alreadyRecycled);
}

int FileOp::DeleteEntry(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data, BOOL alreadyRecycled) {
  const DWORD attributes = data.dwFileAttributes;
  DWORD question = kAskDelete | (m_state.recycleBinDisabled || alreadyRecycled ? kAskDeleteForGood : 0);
  if ((attributes & FILE_ATTRIBUTE_INROM) && !m_state.Confirm(question | kAskRom, path, nullptr))
    return 1;
  BOOL asked = FALSE;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    if (!m_state.Confirm(question | kAskReadOnly, path, nullptr))
      return 1;
    SetFileAttributesW(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : FILE_ATTRIBUTE_NORMAL);
    asked = TRUE;
  }
  int result = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? DeleteFolder(path, question, alreadyRecycled)
                                                       : DeleteOneFile(path, data, question, asked, alreadyRecycled);
  // What was not deleted keeps its read-only bit.
  if ((attributes & FILE_ATTRIBUTE_READONLY) && Exists(path))
    SetFileAttributesW(path, attributes & kSettableAttributes);
  return result;
}

int FileOp::DeleteForGood(const WCHAR* path) {
  if (DeleteFileW(path))
    return 1;
  return ReportActionFailed(IDS_FM_CANNOT_DELETE, path, 0, TRUE);
}

int FileOp::DeleteOneFile(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data, DWORD question, BOOL asked,
                          BOOL alreadyRecycled) {
  if (!asked && !m_state.Confirm(question, path, nullptr))
    return 1;
  HCURSOR previous = nullptr;
  if (m_state.progressWindow) {
    if (ShowProgressItem(path, nullptr, nullptr))
      return 1;
  } else if (data.nFileSizeHigh || data.nFileSizeLow > kWaitCursorBytes) {
    previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  }
  int result;
  if (alreadyRecycled) {
    result = DeleteForGood(path);
    if (!Exists(path))
      ForgetDeleted(path);
  } else if (m_state.recycleBinDisabled || m_state.permanentDelete) {
    result = DeleteForGood(path);
  } else {
    result = DeleteIntoBin(path, data);
  }
  if (previous)
    SetCursor(previous);
  return result;
}

// A file the bin cannot take (too large for it, or its place there would
// not fit a path) is deleted for good only when the user says so.
int FileOp::DeleteIntoBin(const WCHAR* path, const WIN32_FILE_ATTRIBUTE_DATA& data) {
  RecycleSession* session = m_state.Recycling();
  if (!session)
    return ReportActionFailed(IDS_FM_CANNOT_DELETE, path, ERROR_NOT_ENOUGH_MEMORY, TRUE);
  switch (session->Recycle(path, data)) {
    case RecycleResult::Recycled:
    case RecycleResult::Deleted:
      return 1;
    case RecycleResult::NoRoom:
      if (!m_state.Confirm(kAskDelete | kAskDeleteForGood, path, nullptr))
        return 1;
      return DeleteForGood(path);
    case RecycleResult::Failed:
    default:
      return ReportActionFailed(IDS_FM_CANNOT_DELETE, path, 0, TRUE);
  }
}

// The "delete" answer given for the folder holds for its contents only.
int FileOp::DeleteFolder(const WCHAR* path, DWORD question, BOOL alreadyRecycled) {
  BOOL empty = IsFolderEmpty(path);
  if (!m_state.Confirm(question | (empty ? 0 : kAskFolderNotEmpty), path, nullptr))
    return 1;
  DWORD added = question & ~m_state.yesToAll;
  m_state.yesToAll |= question;
  int result = empty ? 1 : DeleteFolderContents(path, alreadyRecycled);
  m_state.yesToAll &= ~added;
  if (!result)
    return 0;
  if (m_state.cancelled)
    return 1;
  if (RemoveDirectoryW(path))
    return 1;
  return ReportActionFailed(IDS_FM_CANNOT_DELETE_FOLDER, path, 0, TRUE);
}

// The folder is listed once; each entry is deleted as the listing found it.
int FileOp::DeleteFolderContents(const WCHAR* path, BOOL alreadyRecycled) {
  WCHAR pattern[MAX_PATH];
  if (!JoinPathIfFits(pattern, path, u"*"))
    return ReportActionFailed(IDS_FM_CANNOT_DELETE_FOLDER, path, ERROR_FILENAME_EXCED_RANGE, TRUE);
  PtrArray entries;
  const DWORD listingError = ListEntries(pattern, &entries, m_state.cancelled);
  if (listingError == ERROR_NOT_ENOUGH_MEMORY)
    return ReportActionFailed(IDS_FM_CANNOT_DELETE_FOLDER, path, listingError, FALSE);
  if (listingError)
    return ReportActionFailed(IDS_FM_CANNOT_DELETE_FOLDER, path, listingError, TRUE);
  for (int i = 0; i < entries.count && !m_state.cancelled; ++i) {
    const ListedEntry* entry = static_cast<const ListedEntry*>(entries.At(i));
    WCHAR child[MAX_PATH];
    if (!JoinPathIfFits(child, path, entry->name)) {
      if (!ReportActionFailed(IDS_FM_CANNOT_DELETE, entry->name, ERROR_FILENAME_EXCED_RANGE, TRUE))
        return 0;
      continue;
    }
    if (!DeleteEntry(child, entry->data, alreadyRecycled))
      return 0;
  }
  return 1;
}

void FileOp::ForgetDeleted(const WCHAR* recycledPath) {
  if (m_state.recycleSession)
    m_state.recycleSession->Forget(recycledPath);
  else
    ForgetRecycled(recycledPath);
}

// --- rename, new folder, shortcut ------------------------------------------------------------

int FileOp::Rename(const WCHAR* path, const WCHAR* newName) {
  WCHAR target[MAX_PATH];
  if (newName[0] != u'\\') {
    if (!ReplaceFileName(target, path, newName)) {
      ReportActionFailed(IDS_FM_CANNOT_RENAME, path, ERROR_FILENAME_EXCED_RANGE, FALSE);
      return 0;
    }
  } else {
    if (wcslen(newName) >= MAX_PATH) {
      ReportActionFailed(IDS_FM_CANNOT_RENAME, path, ERROR_FILENAME_EXCED_RANGE, FALSE);
      return 0;
    }
    wcscpy(target, newName);
  }
  DWORD sourceAttributes = GetFileAttributesW(path);
  DWORD targetAttributes = GetFileAttributesW(target);
  BOOL intoFolder = IsFolder(targetAttributes) && _wcsicmp(target, path) != 0;
  if (intoFolder && !IsFolder(sourceAttributes)) {
    // An existing folder is no file to replace.
    ReportActionFailed(IDS_FM_CANNOT_RENAME, path, ERROR_ALREADY_EXISTS, FALSE);
    return 0;
  }
  BOOL acrossVolumes = !IsSameVolume(path, target);
  if (intoFolder || (acrossVolumes && (IsFolder(sourceAttributes) || GetFileSizeByName(path) > kRenameDirectBytes)))
    return MoveAsOperation(path, target);
  return RenameDirectly(path, target);
}

int FileOp::MoveAsOperation(const WCHAR* path, const WCHAR* target) {
  WCHAR offending[MAX_PATH];
  if (CheckDestination(offending, path, target)) {
    ReportActionFailed(IDS_FM_SAME_FOLDER, nullptr, kErrorUnknown, FALSE);
    return 0;
  }
  WCHAR destination[MAX_PATH];
  wcscpy(destination, target);
  if (!Prepare(kCmdMove, destination))
    return 0;
  int result = Walk(path, target, &FileOp::MoveOne);
  return Finish() ? result : 0;
}

// A new spelling of the same name renames the file in place; any other
// file under the target name, also one whose name differs only in case,
// is replaced only through the overwrite protocol.
int FileOp::RenameDirectly(const WCHAR* path, const WCHAR* target) {
  const WCHAR* temp = nullptr;
  const BOOL sameFile = NamesSameEntry(path, target);
  if (Exists(target) && !sameFile) {
    if (PrepareOverwrite(path, target, &temp, IDS_FM_CANNOT_RENAME, FALSE) != kOverwriteProceed)
      return 0;
  } else if (sameFile && IsStoredSpelling(target)) {
    return 1;  // nothing to do
  }
  BOOL moved = MoveFileOrCopy(path, target);
  DWORD error = GetLastError();
  FinishOverwrite(target, temp, !moved);
  if (!moved) {
    ReportActionFailed(IDS_FM_CANNOT_RENAME, path, error, FALSE);
    return 0;
  }
  // A name that differs from the target only in case now finds the moved
  // file; the source is still there only when it is found as it is spelled.
  const BOOL sourceStays = _wcsicmp(target, path) == 0 ? IsStoredSpelling(path) : Exists(path);
  if (!sameFile && sourceStays) {
    // Only a folder gets here (MoveFileOrCopy takes back the copy of a file
    // whose source cannot be deleted): its new name was made, its contents
    // stayed under the old one. Not done, so that callers go on showing the folder that
    // holds the files.
    ReportActionFailed(IDS_FM_CANNOT_DELETE, path, 0, FALSE);
    return 0;
  }
  return 1;
}

int FileOp::NewFolder(const WCHAR* folder) {
  WCHAR base[kSharedTextBufferChars];
  LoadResString(IDS_FM_NEW_FOLDER_NAME, base, kSharedTextBufferChars);
  WCHAR path[MAX_PATH];
  WCHAR name[kSharedTextBufferChars + 8];
  wcscpy(name, base);
  BOOL found = FALSE;
  for (int suffix = 1; suffix <= kLastNewFolderSuffix + 1; ++suffix) {
    if (!JoinPathIfFits(path, folder, name))
      break;
    if (!Exists(path)) {
      found = TRUE;
      break;
    }
    swprintf(name, kSharedTextBufferChars + 8, u"%s %d", base, suffix);
  }
  if (found && CreateDirectoryW(path, nullptr)) {
    m_state.Notify(kEventFolderMade, path, nullptr);
    return 1;
  }
  ReportActionFailed(IDS_FM_CANNOT_MAKE_FOLDER, nullptr, found ? 0 : ERROR_ALREADY_EXISTS, FALSE);
  return 0;
}

// The shortcut's text: a number, '#' and the target in double quotes (in
// program form for a folder: the program, then the folder). The number is
// one more than the count of bytes that follow '#'.
int FileOp::CreateShortcut(const WCHAR* source, const WCHAR* folder, BOOL programForm) {
  WCHAR link[MAX_PATH];
  if (!JoinPathIfFits(link, folder, NamePartOrPath(source)))
    return ReportActionFailed(IDS_FM_CANNOT_MAKE_SHORTCUT, source, ERROR_FILENAME_EXCED_RANGE, TRUE);
  WCHAR* name = link + (NamePartOrPath(link) - link);
  WCHAR* dot = wcsrchr(name, u'.');
  if (dot && _wcsicmp(dot + 1, u"lnk") == 0)
    return CopyOne(source, link);
  if (dot)
    *dot = 0;
  if (wcslen(link) + 4 >= MAX_PATH)
    return ReportActionFailed(IDS_FM_CANNOT_MAKE_SHORTCUT, source, ERROR_FILENAME_EXCED_RANGE, TRUE);
  wcscat(link, u".lnk");

  WCHAR text[2 * MAX_PATH + 8];
  WCHAR program[MAX_PATH];
  if (programForm && IsFolder(GetFileAttributesW(source)) && GetModuleFileNameW(nullptr, program, MAX_PATH))
    swprintf(text, 2 * MAX_PATH + 8, u"\"%s\" \"%s\"", program, source);
  else
    swprintf(text, 2 * MAX_PATH + 8, u"\"%s\"", source);
  char bytes[4 * MAX_PATH];
  size_t length = wcstombs(bytes, text, sizeof bytes);
  if (length == static_cast<size_t>(-1) || length >= sizeof bytes)
    return ReportActionFailed(IDS_FM_CANNOT_MAKE_SHORTCUT, source, ERROR_INVALID_NAME, TRUE);
  char content[4 * MAX_PATH + 16];
  int contentLength = snprintf(content, sizeof content, "%u#%s", static_cast<unsigned>(length + 1), bytes);

  const WCHAR* temp = nullptr;
  if (PrepareOverwrite(source, link, &temp, IDS_FM_CANNOT_MAKE_SHORTCUT, FALSE) != kOverwriteProceed)
    return m_state.cancelled ? 0 : 1;
  HANDLE file = CreateFileW(link, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  BOOL made = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, content, static_cast<DWORD>(contentLength), &written, nullptr) &&
              written == static_cast<DWORD>(contentLength);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    if (!made)
      DeleteFileW(link);
  }
  FinishOverwrite(link, temp, !made);
  if (!made)
    return ReportActionFailed(IDS_FM_CANNOT_MAKE_SHORTCUT, source, kErrorUnknown, TRUE);
  ShowProgressItem(link, nullptr, nullptr);
  return 1;
}
