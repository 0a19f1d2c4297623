#include "filemanager/operations/CopiesInProgress.h"

#include "foundation/FileIdentity.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/RegKey.h"

#include <vocel/registry.h>

#include <cstdio>

const WCHAR kCopiesInProgressKey[] = u"\\Software\\Tarvo\\Copies";

namespace {

// A value's text: "partial|aside|old|copied|made", the states as
// "size.created.written.attributes" in hexadecimal, followed by ".identity"
// when the file's identity is known, and made the partial's file identity
// (absent until the partial exists); '|' never occurs in a path. An empty
// path field: none.
constexpr WCHAR kFieldSeparator = u'|';
constexpr WCHAR kNumberSeparator = u'.';
constexpr int kIdentityChars = 80 + kFileIdentityChars;
constexpr int kRecordChars = 2 * MAX_PATH + 2 * kIdentityChars + kFileIdentityChars + 5;

struct CopyRecord {
  WCHAR partial[MAX_PATH];
  WCHAR aside[MAX_PATH];
  CopiedFileState old;
  CopiedFileState copied;
  BOOL partialIdentified;  // made holds the partial's identity
  FileIdentity made;
};

WCHAR s_inHand[MAX_PATH];

// Copies that finished with nothing left to settle, whose values go with
// the list's next write (in its transaction) or once this many wait.
constexpr int kMaxFinished = 64;
WCHAR s_finished[kMaxFinished][MAX_PATH];
int s_finishedCount = 0;

// A target listed anew is no finished copy any more.
void ForgetFinished(const WCHAR* target) {
  for (int i = 0; i < s_finishedCount; ++i) {
    if (_wcsicmp(s_finished[i], target) == 0) {
      wcscpy(s_finished[i], s_finished[--s_finishedCount]);
      return;
    }
  }
}

// The list's key, kept open for the process: a copy writes the list twice
// per file, and every opening with create is a registry transaction too.
RegKey* ListKey(BOOL reopen) {
  static RegKey s_key(kCopiesInProgressKey, HKEY_LOCAL_MACHINE);
  static BOOL s_opened = FALSE;
  if (!s_opened || reopen)
    s_opened = s_key.Open(nullptr, TRUE);
  return s_opened ? &s_key : nullptr;
}

ULONGLONG Units(const FILETIME& time) {
  return static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

FILETIME FromUnits(ULONGLONG units) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(units);
  time.dwHighDateTime = static_cast<DWORD>(units >> 32);
  return time;
}

void FormatIdentity(const CopiedFileState& identity, WCHAR* out) {
  WCHAR file[kFileIdentityChars + 1] = {};
  if (identity.identified) {
    file[0] = kNumberSeparator;
    FormatFileIdentity(identity.file, file + 1);
  }
  swprintf(out, kIdentityChars, u"%llX.%llX.%llX.%X%s", static_cast<unsigned long long>(identity.size),
           static_cast<unsigned long long>(Units(identity.created)),
           static_cast<unsigned long long>(Units(identity.written)), static_cast<unsigned>(identity.attributes), file);
}

// One hexadecimal number from *text up to a separator; *text moves past it.
BOOL ParseHex(const WCHAR** text, WCHAR end, ULONGLONG* value) {
  *value = 0;
  const WCHAR* at = *text;
  int digits = 0;
  for (; *at && *at != end; ++at, ++digits) {
    int digit = *at >= u'0' && *at <= u'9' ? *at - u'0' : *at >= u'A' && *at <= u'F' ? *at - u'A' + 10 : -1;
    if (digit < 0 || digits >= 16)
      return FALSE;
    *value = *value << 4 | static_cast<ULONGLONG>(digit);
  }
  if (!digits || *at != end)
    return FALSE;
  *text = at + (end ? 1 : 0);
  return TRUE;
}

// The file's identity from *text up to end; *text moves past it.
BOOL ParseFileField(const WCHAR** text, WCHAR end, FileIdentity* file) {
  const WCHAR* fieldEnd = end ? wcschr(*text, end) : *text + wcslen(*text);
  if (!fieldEnd || fieldEnd - *text != kFileIdentityChars - 1)
    return FALSE;
  WCHAR field[kFileIdentityChars];
  wcsncpy(field, *text, kFileIdentityChars - 1);
  field[kFileIdentityChars - 1] = 0;
  if (!ParseFileIdentity(field, file))
    return FALSE;
  *text = fieldEnd + (end ? 1 : 0);
  return TRUE;
}

// A state written without the file's identity (by an older version) reads
// as one whose file is unknown.
BOOL ParseIdentity(const WCHAR** text, WCHAR end, CopiedFileState* identity) {
  ULONGLONG created = 0;
  ULONGLONG written = 0;
  ULONGLONG attributes = 0;
  if (!ParseHex(text, kNumberSeparator, &identity->size) || !ParseHex(text, kNumberSeparator, &created) ||
      !ParseHex(text, kNumberSeparator, &written))
    return FALSE;
  const WCHAR* fieldEnd = end ? wcschr(*text, end) : nullptr;
  const WCHAR* dot = wcschr(*text, kNumberSeparator);
  identity->identified = dot && (!fieldEnd || dot < fieldEnd);
  if (!ParseHex(text, identity->identified ? kNumberSeparator : end, &attributes) ||
      (identity->identified && !ParseFileField(text, end, &identity->file)))
    return FALSE;
  identity->created = FromUnits(created);
  identity->written = FromUnits(written);
  identity->attributes = static_cast<DWORD>(attributes);
  return TRUE;
}

// A path field up to the separator into out (MAX_PATH).
BOOL ParsePath(const WCHAR** text, WCHAR* out) {
  const WCHAR* end = wcschr(*text, kFieldSeparator);
  if (!end || end - *text >= MAX_PATH)
    return FALSE;
  const size_t chars = static_cast<size_t>(end - *text);
  wcsncpy(out, *text, chars);
  out[chars] = 0;
  *text = end + 1;
  return TRUE;
}

// The four fields every record has, then the partial's identity when the
// partial was made.
BOOL ParseRecord(const WCHAR* text, CopyRecord* record) {
  *record = CopyRecord();
  WCHAR fields[kRecordChars];
  wcscpy(fields, text);
  int separators = 0;
  for (const WCHAR* at = fields; *at; ++at)
    separators += *at == kFieldSeparator ? 1 : 0;
  if (separators == 4) {
    WCHAR* made = wcsrchr(fields, kFieldSeparator);
    *made = 0;
    if (!ParseFileIdentity(made + 1, &record->made))
      return FALSE;
    record->partialIdentified = TRUE;
  }
  const WCHAR* at = fields;
  return ParsePath(&at, record->partial) && ParsePath(&at, record->aside) &&
         ParseIdentity(&at, kFieldSeparator, &record->old) && ParseIdentity(&at, 0, &record->copied);
}

enum class RecordRead { Read, Unread, Damaged };

// A value that cannot be read now (a busy registry) is no damage: its
// record may be all that tells where a user's file waits.
RecordRead ReadRecord(RegKey& key, const WCHAR* target, CopyRecord* record) {
  WCHAR text[kRecordChars];
  if (!key.QueryString(target, text, kRecordChars)) {
    *record = CopyRecord();
    return RecordRead::Unread;
  }
  if (ParseRecord(text, record))
    return RecordRead::Read;
  *record = CopyRecord();
  return RecordRead::Damaged;
}

void FormatRecord(const CopyRecord& record, WCHAR (&text)[kRecordChars]) {
  WCHAR old[kIdentityChars];
  WCHAR copied[kIdentityChars];
  FormatIdentity(record.old, old);
  FormatIdentity(record.copied, copied);
  if (record.partial[0] && record.partialIdentified) {
    WCHAR made[kFileIdentityChars] = {};
    FormatFileIdentity(record.made, made);
    swprintf(text, kRecordChars, u"%s|%s|%s|%s|%s", record.partial, record.aside, old, copied, made);
  } else {
    swprintf(text, kRecordChars, u"%s|%s|%s|%s", record.partial, record.aside, old, copied);
  }
}

// Writes the record, or takes the value away once nothing is left to settle.
BOOL WriteRecord(RegKey& key, const WCHAR* target, const CopyRecord& record) {
  if (!record.partial[0] && !record.aside[0])
  {
    const LONG result = RegDeleteValueW(key.Handle(), target);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  WCHAR text[kRecordChars];
  FormatRecord(record, text);
  return key.SetString(target, text);
}

// Writes the record of a copy in hand with the removal of the finished
// copies' values, in one transaction.
BOOL WriteRecordAndFinished(RegKey& key, const WCHAR* target, const CopyRecord& record) {
  ForgetFinished(target);
  if (!s_finishedCount || (!record.partial[0] && !record.aside[0]))
    return WriteRecord(key, target, record);
  WCHAR text[kRecordChars];
  FormatRecord(record, text);
  const device::KeyValueWrite value = {target, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                       static_cast<DWORD>((wcslen(text) + 1) * sizeof(WCHAR))};
  LPCWSTR finished[kMaxFinished];
  for (int i = 0; i < s_finishedCount; ++i)
    finished[i] = s_finished[i];
  if (device::ChangeKeyValuesAtOnce(key.Handle(), &value, 1, finished, static_cast<DWORD>(s_finishedCount)) !=
      ERROR_SUCCESS)
    return FALSE;
  s_finishedCount = 0;
  return TRUE;
}

BOOL CopyPathField(WCHAR* field, const WCHAR* path) {
  field[0] = 0;
  if (!path)
    return TRUE;
  if (wcslen(path) >= MAX_PATH)
    return FALSE;
  wcscpy(field, path);
  return TRUE;
}

BOOL IsGone(const WCHAR* path) {
  return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
         (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

// Whether the file at path is the one listed: that very file, as it was.
// One listed without its identity is never taken for it.
BOOL IsListedFile(const WCHAR* path, const CopiedFileState& listed, const CopiedFileState& now) {
  return listed.identified && IsSameFileState(now, listed) && StillSameFile(path, listed.file);
}

// Whether the whole copy holds target's name.
BOOL HoldsWholeCopy(const WCHAR* target, const CopyRecord& record) {
  CopiedFileState now;
  return record.copied.size + Units(record.copied.written) != 0 && GetCopiedFileState(target, &now) &&
         IsListedFile(target, record.copied, now);
}

// Whether the file at the partial's name is the one the copy made: by its
// identity; or, for a partial whose identity a pulled card kept from being
// read the moment after it was made, a hidden file no larger than the whole
// copy (the name was free and of the copy's own making just before).
BOOL IsOurPartial(const CopyRecord& record, const CopiedFileState& now) {
  if (!(now.attributes & FILE_ATTRIBUTE_HIDDEN))
    return FALSE;
  if (record.partialIdentified)
    return StillSameFile(record.partial, record.made);
  return now.size <= record.copied.size;
}

// Any other file under the partial's name is left alone.
void SettlePartial(CopyRecord* record) {
  CopiedFileState now;
  if (!GetCopiedFileState(record->partial, &now)) {
    if (IsGone(record->partial))
      record->partial[0] = 0;
    return;
  }
  if (!IsOurPartial(*record, now)) {
    record->partial[0] = 0;  // not ours: left alone
    return;
  }
  SetFileAttributesW(record->partial, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileW(record->partial))
    record->partial[0] = 0;
}

// The file set aside gets its name back while the name is free; it goes
// once the whole copy holds the name (the user chose to replace it). A file
// under either name that is not the one listed is left as it is.
BOOL SettleSetAside(const WCHAR* target, CopyRecord* record) {
  CopiedFileState now;
  if (!GetCopiedFileState(record->aside, &now)) {
    if (IsGone(record->aside))
      record->aside[0] = 0;
    return FALSE;
  }
  if (!IsListedFile(record->aside, record->old, now)) {
    record->aside[0] = 0;
    return FALSE;
  }
  if (IsGone(target)) {
    if (!MoveFileW(record->aside, target))
      return FALSE;
    SetFileAttributesW(target, record->old.attributes);
    record->aside[0] = 0;
    return TRUE;
  }
  if (HoldsWholeCopy(target, *record)) {
    SetFileAttributesW(record->aside, FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(record->aside))
      record->aside[0] = 0;
    return FALSE;
  }
  // Let go only once another file is seen to hold the name: a target out
  // of reach now keeps the file set aside listed for a later settling.
  if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES)
    record->aside[0] = 0;
  return FALSE;
}

// The copy under its name is still hidden, as it was written, where its
// listed attributes say it is not.
BOOL StillHiddenAsWritten(const WCHAR* target, const CopyRecord& record) {
  const DWORD attributes = GetFileAttributesW(target);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) &&
         !(record.copied.attributes & FILE_ATTRIBUTE_HIDDEN);
}

// One listed copy; TRUE when a file got its name back.
BOOL SettleCopy(const WCHAR* target, CopyRecord* record) {
  if (!TopFolderExists(target))
    return FALSE;
  if (record->partial[0])
    SettlePartial(record);
  BOOL restored = record->aside[0] ? SettleSetAside(target, record) : FALSE;
  // A copy that took its name but not yet its attributes (it was written
  // hidden) gets them; one that has them (a finished copy whose entry was
  // left for a later write) keeps whatever the user has set since.
  if (!record->partial[0] && !record->aside[0] && StillHiddenAsWritten(target, *record) &&
      HoldsWholeCopy(target, *record))
    SetFileAttributesW(target, record->copied.attributes);
  return restored;
}

// What the file's description says of it; its identity stays unknown.
template <typename Description>
void TakeState(const Description& data, CopiedFileState* identity) {
  identity->size = static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  identity->created = data.ftCreationTime;
  identity->written = data.ftLastWriteTime;
  identity->attributes = data.dwFileAttributes;
  identity->identified = FALSE;
  identity->file = FileIdentity();
}

}  // namespace

BOOL GetCopiedFileState(const WCHAR* path, CopiedFileState* identity) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return FALSE;
  TakeState(data, identity);
  return TRUE;
}

BOOL GetCopiedFileStateOfHandle(HANDLE file, CopiedFileState* identity, FILETIME* accessed) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information))
    return FALSE;
  TakeState(information, identity);
  if (accessed)
    *accessed = information.ftLastAccessTime;
  return TRUE;
}

BOOL GetIdentifiedFileState(const WCHAR* path, CopiedFileState* state) {
  if (!GetCopiedFileState(path, state) || !ReadFileIdentity(path, &state->file))
    return FALSE;
  state->identified = TRUE;
  return TRUE;
}

BOOL IsSameFileState(const CopiedFileState& first, const CopiedFileState& second) {
  return first.size == second.size && Units(first.created) == Units(second.created) &&
         Units(first.written) == Units(second.written);
}

BOOL ListCopy(const WCHAR* target, const WCHAR* partial, const WCHAR* aside, const CopiedFileState& old,
              const CopiedFileState& copied, const FileIdentity* made) {
  CopyRecord record = {};
  if (!target || wcslen(target) >= MAX_PATH || !CopyPathField(record.partial, partial) ||
      !CopyPathField(record.aside, aside))
    return FALSE;
  record.old = old;
  record.copied = copied;
  record.partialIdentified = made != nullptr;
  if (made)
    record.made = *made;
  // A key deleted meanwhile (by hand, or by a test) is opened anew once.
  RegKey* key = ListKey(FALSE);
  if (key && WriteRecordAndFinished(*key, target, record))
    return TRUE;
  key = ListKey(TRUE);
  return key && WriteRecordAndFinished(*key, target, record);
}

BOOL UnlistCopy(const WCHAR* target) {
  return ListCopy(target, nullptr, nullptr, CopiedFileState(), CopiedFileState());
}

void UnlistCopyLater(const WCHAR* target, BOOL partialIdentified) {
  if (!partialIdentified || !target || wcslen(target) >= MAX_PATH) {
    UnlistCopy(target);
    return;
  }
  ForgetFinished(target);
  if (s_finishedCount == kMaxFinished)
    UnlistFinishedCopies();
  if (s_finishedCount == kMaxFinished) {
    UnlistCopy(target);  // the list would not take the others: this one goes on its own
    return;
  }
  wcscpy(s_finished[s_finishedCount++], target);
}

BOOL UnlistFinishedCopies() {
  if (!s_finishedCount)
    return TRUE;
  LPCWSTR finished[kMaxFinished];
  for (int i = 0; i < s_finishedCount; ++i)
    finished[i] = s_finished[i];
  const BOOL reopenings[] = {FALSE, TRUE};  // a key deleted meanwhile is opened anew once
  for (BOOL reopen : reopenings) {
    RegKey* key = ListKey(reopen);
    if (key && device::ChangeKeyValuesAtOnce(key->Handle(), nullptr, 0, finished,
                                             static_cast<DWORD>(s_finishedCount)) == ERROR_SUCCESS) {
      s_finishedCount = 0;
      return TRUE;
    }
  }
  return FALSE;
}

void SetCopyInHand(const WCHAR* target) {
  if (!CopyPathField(s_inHand, target))
    s_inHand[0] = 0;
}

int SettleInterruptedCopies(const WCHAR* folder) {
  RegKey key(kCopiesInProgressKey, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, TRUE))
    return 0;
  int restored = 0;
  // Values keep their order when one is deleted: the next takes its index.
  DWORD index = 0;
  for (;;) {
    WCHAR target[MAX_PATH];
    DWORD chars = MAX_PATH;
    const LONG result = RegEnumValueW(key.Handle(), index, target, &chars, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_MORE_DATA) {
      ++index;  // a name no target of ours has: not ours to settle, and no end of the list
      continue;
    }
    if (result != ERROR_SUCCESS)
      break;
    if ((folder && !LiesInFolder(target, folder)) || _wcsicmp(target, s_inHand) == 0) {
      ++index;
      continue;
    }
    // A damaged record names nothing to settle: it goes. One that cannot
    // be read now waits for a later try.
    CopyRecord record;
    const RecordRead read = ReadRecord(key, target, &record);
    if (read == RecordRead::Unread) {
      ++index;
      continue;
    }
    if (read == RecordRead::Read && SettleCopy(target, &record))
      ++restored;
    if (!WriteRecord(key, target, record) || record.partial[0] || record.aside[0])
      ++index;
  }
  return restored;
}
