// Naming recordings and the folders they need.

#include "app/settings/RecordingPath.h"

#include "audio/recorder/RecordingsInProgress.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/ErrorStack.h"
#include "foundation/StorageCards.h"
#include "resources/resource.h"

#include <shlobj.h>
#include <vocel/unnamedfile.h>

#include <cstring>

namespace {

constexpr size_t kMaxTextChars = MAX_PATH - 1;
constexpr WCHAR kForbiddenChars[] = u"\\/:*?\"<>|";
// Far beyond any folder a person fills; ends the search instead of looping.
constexpr DWORD kMaxNumberedNames = 1000000;
// Entries a recording must never replace.
constexpr DWORD kProtectedAttributes =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE;

// What the pattern letters stand for.
struct PatternFields {
  WCHAR year[8];
  WCHAR month[4];
  WCHAR day[4];
  WCHAR hour[4];
  WCHAR minute[4];
  WCHAR first[MAX_PATH];
  WCHAR middle[MAX_PATH];
  WCHAR last[MAX_PATH];
};

// Whether the characters from begin to end (not empty) are all dots.
bool IsDotsOnly(const WCHAR* begin, const WCHAR* end) {
  if (begin == end)
    return false;
  for (const WCHAR* c = begin; c < end; ++c) {
    if (*c != u'.')
      return false;
  }
  return true;
}

// Whether a part of path between backslashes is "." or "..".
bool HasDotsOnlyPart(const WCHAR* path) {
  for (const WCHAR* part = path; part && *part;) {
    const WCHAR* end = wcschr(part, u'\\');
    if (!end)
      end = part + wcslen(part);
    if (IsDotsOnly(part, end))
      return true;
    part = *end ? end + 1 : end;
  }
  return false;
}

// A text that grows up to kMaxTextChars characters and says when it would not fit.
class PathText {
 public:
  explicit PathText(WCHAR* buffer) : m_buffer(buffer), m_length(0), m_fits(true) { m_buffer[0] = 0; }
  PathText& Add(const WCHAR* text) {
    size_t length = wcslen(text);
    if (m_length + length > kMaxTextChars) {
      m_fits = false;
      return *this;
    }
    std::memcpy(m_buffer + m_length, text, length * sizeof(WCHAR));
    m_length += length;
    m_buffer[m_length] = 0;
    return *this;
  }
  PathText& Add(WCHAR c) {
    const WCHAR text[2] = {c, 0};
    return Add(text);
  }
  bool Fits() const { return m_fits; }
  size_t Length() const { return m_length; }

 private:
  WCHAR* m_buffer;
  size_t m_length;
  bool m_fits;
};

bool IsForbidden(WCHAR c) {
  return c && wcschr(kForbiddenChars, c) != nullptr;
}

bool IsControl(WCHAR c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// "first;middle;last": forbidden characters become blanks, control
// characters are dropped, and the text after the second ';' is the last
// part whatever it holds.
void SplitCallerName(const WCHAR* callerName, PatternFields* fields) {
  fields->first[0] = fields->middle[0] = fields->last[0] = 0;
  if (!callerName)
    return;
  WCHAR copy[MAX_PATH];
  size_t length = 0;
  for (const WCHAR* c = callerName; *c && length < kMaxTextChars; ++c) {
    if (!IsControl(*c))
      copy[length++] = IsForbidden(*c) ? u' ' : *c;
  }
  copy[length] = 0;
  WCHAR* parts[3] = {copy, nullptr, nullptr};
  for (int i = 1; i < 3; ++i) {
    WCHAR* separator = parts[i - 1] ? wcschr(parts[i - 1], u';') : nullptr;
    if (separator) {
      *separator = 0;
      parts[i] = separator + 1;
    }
  }
  wcscpy(fields->first, parts[0]);
  wcscpy(fields->middle, parts[1] ? parts[1] : u"");
  wcscpy(fields->last, parts[2] ? parts[2] : u"");
}

// The text of a pattern letter; null for a character that is no letter.
// The date pattern knows only year, month and day: the others are empty.
const WCHAR* FieldFor(WCHAR letter, const PatternFields& fields, bool allLetters) {
  switch (letter) {
    case u'Y': return fields.year;
    case u'M': return fields.month;
    case u'D': return fields.day;
    case u'h': return allLetters ? fields.hour : u"";
    case u'm': return allLetters ? fields.minute : u"";
    case u'F': return allLetters ? fields.first : u"";
    case u'I': return allLetters ? fields.middle : u"";
    case u'L': return allLetters ? fields.last : u"";
    default: return nullptr;
  }
}

// A '%' before anything but a letter (or at the end) stays as it is.
bool ExpandPattern(const WCHAR* pattern, const PatternFields& fields, bool allLetters, WCHAR* out) {
  PathText text(out);
  for (const WCHAR* c = pattern; *c; ++c) {
    const WCHAR* field = *c == u'%' && c[1] ? FieldFor(c[1], fields, allLetters) : nullptr;
    if (field) {
      text.Add(field);
      ++c;
    } else {
      text.Add(*c);
    }
  }
  return text.Fits();
}

bool Exists(const WCHAR* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

void PushCannotCreate(const WCHAR* path, DWORD error) {
  TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_FILE, u"%s (%d)", path ? path : u"",
                              static_cast<int>(error));
}

// A file a recording request may replace: a plain file, none of the
// system's. Nothing there is fine too.
bool DeleteReplacedFile(const WCHAR* path) {
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  if (attributes & kProtectedAttributes) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return DeleteFileW(path) != FALSE;
}

// The index of the last non-zero character + 1: the end of the recorded
// folder part, whose inner separators may be NULs.
size_t RecordedLength(const WCHAR* folders) {
  size_t length = MAX_PATH;
  while (length > 0 && folders[length - 1] == 0)
    --length;
  return length;
}

}  // namespace

RecordingPath::RecordingPath() : m_path(), m_createdFolders(), m_claimed(FALSE) {}

RecordingPath TheRecordingPath;

BOOL RecordingPath::Prepare(const RecordingPathRequest& request) {
  if (!request.file && (!request.folder || !request.namePattern || !request.extension))
    return FALSE;
  Reset();
  return request.file ? PrepareGivenFile(request) : PrepareNewName(request);
}

// The caller's own path: a request may come from the command line or from
// another program, so "delete existing" deletes only a plain file, and a
// file that cannot be deleted stops the recording.
BOOL RecordingPath::PrepareGivenFile(const RecordingPathRequest& request) {
  if (wcslen(request.file) > kMaxTextChars || request.file[0] != u'\\') {
    PushCannotCreate(request.file, ERROR_INVALID_NAME);
    return FALSE;
  }
  if (request.deleteExisting && !DeleteReplacedFile(request.file)) {
    PushCannotCreate(request.file, GetLastError());
    return FALSE;
  }
  wcscpy(m_path, request.file);
  CreateFolders(m_path);
  return TRUE;
}

BOOL RecordingPath::PrepareNewName(const RecordingPathRequest& request) {
  if (request.folder[0] != u'\\' || wcslen(request.folder) > kMaxTextChars) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_CREATE_DIRECTORY);
    return FALSE;
  }
  WCHAR name[MAX_PATH] = {};
  WCHAR date[MAX_PATH] = {};
  wcsncpy(name, request.namePattern, kMaxTextChars);
  wcsncpy(date, request.datePattern ? request.datePattern : u"", kMaxTextChars);
  if (!ExpandNames(name, date, request.callerName)) {
    PushCannotCreate(request.namePattern, ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  // A folder that is gone sends the recording to the documents folder.
  WCHAR base[MAX_PATH];
  PathText folder(base);
  if (Exists(request.folder)) {
    folder.Add(request.folder);
  } else {
    WCHAR documents[MAX_PATH];
    if (!SHGetSpecialFolderPath(nullptr, documents, CSIDL_PERSONAL, TRUE)) {
      TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_CREATE_DIRECTORY);
      return FALSE;
    }
    folder.Add(documents);
  }
  // A date pattern that comes out empty makes no subfolder.
  if (date[0]) {
    if (folder.Length() > 1)
      folder.Add(u'\\');
    folder.Add(date);
  }
  WCHAR folderPart[MAX_PATH];
  if (!folder.Fits() || !PathText(folderPart).Add(base).Add(u'\\').Fits()) {
    PushCannotCreate(base, ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  CreateFolders(folderPart);
  if (!MakeUniqueName(base, name, request.extension, m_path, &m_claimed)) {
    PushCannotCreate(name, ERROR_FILENAME_EXCED_RANGE);
    RemoveCreatedFolders();
    return FALSE;
  }
  return TRUE;
}

BOOL RecordingPath::SetPath(const WCHAR* path) {
  if (!path || wcslen(path) > kMaxTextChars)
    return FALSE;  // a cut path would name another file
  WCHAR copy[MAX_PATH];
  wcscpy(copy, path);  // path may be GetPath(), which Reset empties
  Reset();
  wcscpy(m_path, copy);
  return TRUE;
}

void RecordingPath::Reset() {
  RemoveUnusedClaim();
  RemoveCreatedFolders();
  m_path[0] = 0;
}

// A claimed name that no recording took is still its empty hidden file,
// the very file the claim made: one that took the name since (a user's,
// however alike) stays. The recorder holds its file without sharing delete,
// so a file in use is never taken away here.
void RecordingPath::RemoveUnusedClaim() {
  if (!m_claimed)
    return;
  m_claimed = FALSE;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (m_claimIdentified && StillSameFile(m_path, m_claimMade) &&
      GetFileAttributesExW(m_path, GetFileExInfoStandard, &data) && (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) &&
      !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeLow == 0 && data.nFileSizeHigh == 0 &&
      DeleteFileW(m_path))
    (void)UnlistRecording(m_path);
}

const WCHAR* RecordingPath::GetFileName() const {
  const WCHAR* separator = wcsrchr(m_path, u'\\');
  return separator ? separator + 1 : m_path;
}

ShellItem* RecordingPath::GetItem() const {
  ShellItem* item = nullptr;
  return ItemFromPath(m_path, &item) == 0 ? item : nullptr;
}

void RecordingPath::FreeItem(ShellItem*& item) {
  FreeShellItem(item);
  item = nullptr;
}

BOOL RecordingPath::SelectNextListedFile(WCHAR* path) {
  if (!path)
    return FALSE;
  path[0] = 0;
  return m_listedFiles && m_listedFiles->SelectNextFile(path);
}

BOOL RecordingPath::ExpandNames(WCHAR* namePattern, WCHAR* datePattern, const WCHAR* callerName) {
  SYSTEMTIME now;
  GetLocalTime(&now);  // once, so that name and folder agree
  PatternFields fields;
  wsprintfW(fields.year, u"%d", now.wYear);
  wsprintfW(fields.month, u"%02d", now.wMonth);
  wsprintfW(fields.day, u"%02d", now.wDay);
  wsprintfW(fields.hour, u"%02d", now.wHour);
  wsprintfW(fields.minute, u"%02d", now.wMinute);
  SplitCallerName(callerName, &fields);
  WCHAR name[MAX_PATH];
  WCHAR date[MAX_PATH];
  if (!ExpandPattern(namePattern, fields, true, name) || !ExpandPattern(datePattern, fields, false, date))
    return FALSE;
  wcscpy(namePattern, name);
  wcscpy(datePattern, date);
  return TRUE;
}

BOOL RecordingPath::MakeUniqueName(const WCHAR* folder, const WCHAR* name, const WCHAR* extension, WCHAR* out,
                                   BOOL* claimed) {
  if (claimed)
    *claimed = FALSE;
  m_claimIdentified = FALSE;
  WCHAR stem[MAX_PATH];
  PathText stemText(stem);
  stemText.Add(folder);
  if (wcslen(folder) > 1)
    stemText.Add(u'\\');
  stemText.Add(name);
  if (!stemText.Fits())
    return FALSE;
  for (DWORD number = 0; number < kMaxNumberedNames; ++number) {
    WCHAR digits[16] = {};
    if (number > 0)
      wsprintfW(digits, u"%03u", number);
    WCHAR candidate[MAX_PATH];
    if (!PathText(candidate).Add(stem).Add(digits).Add(u'.').Add(extension).Fits())
      return FALSE;
    if (Exists(candidate))
      continue;  // taken, by a file or a folder
    ClaimResult result = ClaimUnnamed(candidate);
    if (result == ClaimResult::kUnsupported)
      result = ClaimNamed(candidate);
    if (result == ClaimResult::kTaken)
      continue;
    if (claimed)
      *claimed = result == ClaimResult::kClaimed;
    wcscpy(out, candidate);
    return TRUE;
  }
  return FALSE;
}

// The claim is made without a name, listed with the identity read from its
// handle, and only then named: a start killed at any moment leaves either
// nothing, or a claim the list names, which the next start removes.
RecordingPath::ClaimResult RecordingPath::ClaimUnnamed(const WCHAR* candidate) {
  HANDLE claim = device::CreateUnnamedFileW(candidate, FILE_ATTRIBUTE_HIDDEN);
  if (claim == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_NOT_SUPPORTED ? ClaimResult::kUnsupported : ClaimResult::kRefused;
  m_claimIdentified = ReadFileIdentityOfHandle(claim, &m_claimMade);
  if (!m_claimIdentified) {
    // Named, it could be told from a user's file by no one: it goes with
    // its handle, and the name is given unclaimed.
    CloseHandle(claim);
    return ClaimResult::kRefused;
  }
  const BOOL listed = ListRecordingAs(candidate, m_claimMade);
  const BOOL named = device::NameUnnamedFile(claim);
  const DWORD error = GetLastError();
  CloseHandle(claim);
  if (named)
    return ClaimResult::kClaimed;
  if (listed)
    (void)UnlistRecordingOf(candidate, m_claimMade);
  m_claimIdentified = FALSE;
  return error == ERROR_FILE_EXISTS ? ClaimResult::kTaken : ClaimResult::kRefused;
}

// Where the storage cannot hold a file without a name: the claim is made
// under its name and listed while it is held, so that what the list names
// is this file. A start killed between the two leaves the empty claim.
RecordingPath::ClaimResult RecordingPath::ClaimNamed(const WCHAR* candidate) {
  HANDLE claim = CreateFileW(candidate, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (claim == INVALID_HANDLE_VALUE)
    return Exists(candidate) ? ClaimResult::kTaken : ClaimResult::kRefused;
  // Its identity, read while it is held, tells it from any file that
  // takes the name later.
  m_claimIdentified = ReadFileIdentityOfHandle(claim, &m_claimMade);
  if (m_claimIdentified)
    (void)ListRecordingAs(candidate, m_claimMade);
  CloseHandle(claim);
  return ClaimResult::kClaimed;
}

void RecordingPath::CreateFolders(const WCHAR* path) {
  std::memset(m_createdFolders, 0, sizeof m_createdFolders);
  const WCHAR* last = wcsrchr(path, u'\\');
  if (!last || last == path)
    return;  // in the root: nothing to make
  size_t length = static_cast<size_t>(last - path);
  std::memcpy(m_createdFolders, path, length * sizeof(WCHAR));
  WCHAR prefix[MAX_PATH];
  for (size_t end = 1; end <= length; ++end) {
    if (end < length && path[end] != u'\\')
      continue;
    std::memcpy(prefix, path, end * sizeof(WCHAR));
    prefix[end] = 0;
    if (Exists(prefix))
      continue;
    const WCHAR* component = wcsrchr(prefix, u'\\');
    if (CreateDirectoryW(prefix, nullptr))
      m_createdFolders[component - prefix] = 0;  // marks the folder as ours
  }
}

void RecordingPath::RemoveCreatedFolders() {
  WCHAR folders[MAX_PATH];
  size_t length = RecordedLength(m_createdFolders);
  std::memcpy(folders, m_createdFolders, length * sizeof(WCHAR));
  folders[length] = 0;
  for (size_t i = 0; i < length; ++i) {
    if (folders[i] == 0)
      folders[i] = u'\\';
  }
  for (size_t mark = length; mark-- > 0;) {
    if (m_createdFolders[mark] != 0)
      continue;
    if (!RemoveDirectoryW(folders))
      break;  // not empty: it and the folders above it stay
    folders[mark] = 0;
  }
  std::memset(m_createdFolders, 0, sizeof m_createdFolders);
}

DWORD GetFreeSpace(const WCHAR* path, BOOL* isCard) {
  if (isCard)
    *isCard = FALSE;
  if (!path || !wcschr(path, u'\\'))
    return 0;
  // A figure that cannot be told is the largest one: the limits shown
  // before recording and the room checked before an export then leave the
  // decision to the storage itself, which reports a full disk as it happens.
  constexpr DWORD kUnknownOrAtLeast4Gb = 0xFFFFFFFFu;
  WCHAR card[MAX_PATH] = {};
  const WCHAR* start = path[0] == u'\\' ? path + 1 : path;
  const WCHAR* end = wcschr(start, u'\\');
  size_t length = end ? static_cast<size_t>(end - start) : wcslen(start);
  if (length > 0 && length < MAX_PATH - 1) {
    card[0] = u'\\';
    std::memcpy(card + 1, start, length * sizeof(WCHAR));
    card[length + 1] = 0;
  }
  if (card[0] && IsStorageCardName(card + 1)) {
    if (isCard)
      *isCard = TRUE;
    ULARGE_INTEGER available = {};
    if (!GetDiskFreeSpaceExW(card, &available, nullptr, nullptr))
      return kUnknownOrAtLeast4Gb;
    return available.QuadPart >= kUnknownOrAtLeast4Gb ? kUnknownOrAtLeast4Gb : static_cast<DWORD>(available.QuadPart);
  }
  STORE_INFORMATION store;
  return GetStoreInformation(&store) ? store.dwFreeSize : kUnknownOrAtLeast4Gb;
}

BOOL CheckFileName(const WCHAR* name, BOOL allowBackslash) {
  for (const WCHAR* c = name; c && *c; ++c) {
    if (IsForbidden(*c) && !(allowBackslash && *c == u'\\')) {
      TheErrorStack->PushCode(__FILE__, __LINE__, allowBackslash ? IDS_ERR_PATH_NAME_CHARS : IDS_ERR_FILE_NAME_CHARS);
      return FALSE;
    }
  }
  if (allowBackslash ? HasDotsOnlyPart(name) : !name || !name[0] || IsDotsOnly(name, name + wcslen(name))) {
    // ".wav" would be a hidden file, ".." the folder above.
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_FILE_NAME_EMPTY);
    return FALSE;
  }
  return TRUE;
}
