// Opening files and the calls on an open file's handle.

#include "file/FileObject.h"
#include "file/file_private.h"
#include "storage/StorageCards.h"
#include "storage/Volume.h"

#include <vocel/filefaults.h>
#include <vocel/unnamedfile.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr long long kMaxPosition = 0x7FFFFFFFFFFFFFFFLL;

bool Fail(DWORD code, DWORD* error) {
  *error = code;
  return false;
}

bool IsKnownDisposition(DWORD disposition) {
  return disposition >= CREATE_NEW && disposition <= TRUNCATE_EXISTING;
}

bool Creates(DWORD disposition) {
  return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

bool Truncates(DWORD disposition) {
  return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

// Share-mode claims need a readable descriptor, so every open can read.
int HostOpenFlags(const OpenRequest& request) {
  int flags = O_CLOEXEC | ((request.access & kAccessWrite) ? O_RDWR : O_RDONLY);
  if (request.flagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
    flags |= O_DSYNC;
  return flags;
}

// Checks what the mapped entry allows before anything is opened.
bool CheckEntry(const MappedPath& mapped, const OpenRequest& request, DWORD* error) {
  switch (mapped.kind) {
    case EntryKind::Missing:
      if (!Creates(request.disposition))
        return Fail(ERROR_FILE_NOT_FOUND, error);
      return true;
    case EntryKind::File:
      if (request.disposition == CREATE_NEW)
        return Fail(ERROR_FILE_EXISTS, error);
      // Only an open that could change the file asks for its attributes.
      if (((request.access & kAccessWrite) || Truncates(request.disposition)) &&
          (ReadStoredAttributes(mapped) & FILE_ATTRIBUTE_READONLY))
        return Fail(ERROR_ACCESS_DENIED, error);
      return true;
    default:  // folders, links that are not file links, host specials
      return Fail(ERROR_ACCESS_DENIED, error);
  }
}

// Set once the kernel refused to link a descriptor by itself (before Linux
// 6.10 that needs a privilege): the name through /proc is used from then on.
std::atomic<bool> s_linkThroughProc{false};

// Gives the unnamed file open at fd the name hostName in folder (failing
// like O_EXCL when the name is taken). Linking the descriptor itself spares
// the kernel the walk of the /proc name.
bool LinkUnnamedFile(int fd, int folder, const std::string& hostName) {
  if (!s_linkThroughProc.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", folder, hostName.c_str(), AT_EMPTY_PATH) == 0)
      return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL)
      return false;
    // ENOENT is also what an unprivileged caller gets on older kernels: the
    // name through /proc answers which it was.
    s_linkThroughProc.store(errno != ENOENT, std::memory_order_relaxed);
  }
  const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, unnamed.c_str(), folder, hostName.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    s_linkThroughProc.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

std::atomic<bool> s_refuseUnnamed{false};

// A new file without a name in the folder mapped names, already carrying
// its attributes and share-mode claims (while it has no name no other open
// can reach it, so the claims need no probe for conflicts). -1 with errno
// set; EOPNOTSUPP (or EISDIR, EINVAL) where the host cannot make one.
int MakeUnnamedEntry(const MappedPath& mapped, int flags, mode_t mode, DWORD flagsAndAttributes, DWORD access,
                     DWORD share) {
  DWORD ignored = ERROR_SUCCESS;
  const DWORD attributes = flagsAndAttributes & kSettableAttributes;
  if (s_refuseUnnamed.load(std::memory_order_relaxed)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  int fd = openat(mapped.parent.Get(), ".", flags | O_TMPFILE | O_CLOEXEC, mode);
  if (fd >= 0 && (!WriteStoredAttributes(fd, attributes, &ignored) || !PlaceShareMarkers(fd, access, share))) {
    const int markError = errno ? errno : EIO;
    close(fd);
    errno = markError;
    fd = -1;
  }
  return fd;
}

// A new file that must carry attributes gets them before it has a name:
// made unnamed in its folder, marked, then linked in under its name (which
// fails like O_EXCL when the name was taken meanwhile). A crash can then
// never leave the file without them: a hidden recording never shows as an
// empty file. Hosts without unnamed files create it the plain way
// (result->marked stays false).
int CreateMarkedEntry(const MappedPath& mapped, int flags, mode_t mode, const OpenRequest& request,
                      OpenResult* result) {
  int fd = MakeUnnamedEntry(mapped, flags, mode, request.flagsAndAttributes, request.access, request.share);
  if (fd < 0)
    return CreateEntry(mapped, flags, mode);
  if (!LinkUnnamedFile(fd, mapped.parent.Get(), mapped.hostName)) {
    const int linkError = errno;
    close(fd);
    errno = linkError;
    return -1;
  }
  result->marked = true;
  return fd;
}

// Opens the host file, creating it when the disposition says so; reports
// whether it was there already. A file appearing between look-up and
// creation is opened as existing (or refused for CREATE_NEW). An existing
// entry is opened with O_NONBLOCK: whatever took its place meanwhile (a
// fifo) must not hang the open; it is refused once open, and the flag is
// cleared for a file. A creation (O_EXCL, or an unnamed file) only ever
// makes a new plain file.
int OpenHost(MappedPath& mapped, const OpenRequest& request, OpenResult* result, DWORD* error) {
  const int flags = HostOpenFlags(request);
  result->existed = mapped.kind != EntryKind::Missing;
  if (!result->existed) {
    int fd = (request.flagsAndAttributes & kSettableAttributes)
                 ? CreateMarkedEntry(mapped, flags, kNewFileMode, request, result)
                 : CreateEntry(mapped, flags, kNewFileMode);
    if (fd >= 0) {
      result->parent = std::move(mapped.parent);
      result->hostName = mapped.hostName;
      return fd;
    }
    if (errno != EEXIST) {
      *error = errno == ELOOP ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
      return -1;
    }
    if (request.disposition == CREATE_NEW) {
      *error = ERROR_FILE_EXISTS;
      return -1;
    }
    result->existed = true;
  }
  return OpenEntry(mapped, flags | O_NONBLOCK, error);
}

bool IsPlainFile(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// The layer opens with no other flag F_SETFL changes (append, direct,
// no-access-time), so clearing them all clears O_NONBLOCK alone.
bool ClearNonBlocking(int fd, DWORD* error) {
  if (fcntl(fd, F_SETFL, 0) == 0)
    return true;
  return Fail(ErrorFromErrno(errno), error);
}

// After the share check, so that a file another handle protects is never
// cut short.
bool PrepareContents(int fd, const OpenRequest& request, const OpenResult& opened, DWORD* error) {
  const bool existed = opened.existed;
  if (existed && Truncates(request.disposition) && ftruncate(fd, 0) != 0)
    return Fail(ErrorFromErrno(errno), error);
  DWORD attributes = request.flagsAndAttributes & kSettableAttributes;
  bool replacesAttributes = existed ? request.disposition == CREATE_ALWAYS : attributes != 0 && !opened.marked;
  if (replacesAttributes) {
    if (!WriteStoredAttributes(fd, attributes, error))
      return false;
  }
  return true;
}

FileObject* ReferenceFile(HANDLE handle) {
  KernelObject* object = ReferenceHandle(handle, ObjectKind::File);
  if (!object)
    SetLastError(ERROR_INVALID_HANDLE);
  return static_cast<FileObject*>(object);
}

// Every call on a handle whose card was pulled fails, as the card's
// driver is gone: nothing reaches the card's files through it any more.
bool FailsOnPulledCard(const FileObject& file) {
  if (!file.OnPulledCard())
    return false;
  SetLastError(ERROR_NOT_READY);
  return true;
}

// Reads or writes until count bytes moved, the end of the file, or an error.
template <typename Transfer>
ssize_t TransferAll(Transfer transfer, DWORD count, unsigned long long position, int* hostError) {
  size_t done = 0;
  while (done < count) {
    ssize_t moved = transfer(done, static_cast<off_t>(position + done));
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved < 0) {
      *hostError = errno;
      break;
    }
    if (moved == 0)
      break;
    done += static_cast<size_t>(moved);
  }
  return static_cast<ssize_t>(done);
}

// The size of the open file, or -1 when the host cannot say.
long long SizeOf(const FileObject& file) {
  struct stat info;
  return fstat(file.Fd(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// What a card's count of its bytes holds of a file of size bytes: nothing
// while the file awaits its name (no listing of the card reaches it), so
// all of it counts as growth then.
unsigned long long CountedSize(const FileObject& file, long long size) {
  return file.AwaitsName() ? 0 : static_cast<unsigned long long>(size);
}

// How many of count bytes written at the handle's position fit on the
// storage card the file lies on (all of them elsewhere).
DWORD BytesThatFitOnCard(const FileObject& file, DWORD count) {
  long long size = file.CardFolder().empty() ? -1 : SizeOf(file);
  if (size < 0)
    return count;  // on no card, or the write itself will report the failure
  return static_cast<DWORD>(BytesThatFit(file.CardFolder(), CountedSize(file, size), file.Position(), count));
}

// Whether the card the file lies on has room for the file to end at the
// handle's position.
bool CardHoldsEndAtPosition(const FileObject& file) {
  long long size = file.CardFolder().empty() ? -1 : SizeOf(file);
  if (size < 0 || file.Position() <= static_cast<unsigned long long>(size))
    return true;
  const unsigned long long counted = CountedSize(file, size);
  const unsigned long long growth = file.Position() - counted;
  return BytesThatFit(file.CardFolder(), counted, counted, growth) == growth;
}

void StoreCount(LPDWORD count, DWORD value) {
  if (count)
    *count = value;
}

}  // namespace

bool OpenDeviceFile(LPCWSTR fileName, const OpenRequest& request, OpenResult* result, DWORD* error) {
  if (!IsKnownDisposition(request.disposition))
    return Fail(ERROR_INVALID_PARAMETER, error);
  if (request.disposition == TRUNCATE_EXISTING && !(request.access & kAccessWrite))
    return Fail(ERROR_ACCESS_DENIED, error);
  MappedPath mapped;
  if (!ResolveDevicePath(fileName, LastComponent::Name, &mapped, error))
    return false;
  if (mapped.isRoot || !CheckEntry(mapped, request, error))
    return mapped.isRoot ? Fail(ERROR_ACCESS_DENIED, error) : false;

  int fd = OpenHost(mapped, request, result, error);
  if (fd < 0)
    return false;
  // A card pulled since the path was resolved takes nothing more: checked
  // before an existing file is cut short.
  const bool made = !result->existed;
  bool ready = (made || ((IsPlainFile(fd) || Fail(ERROR_ACCESS_DENIED, error)) && ClearNonBlocking(fd, error))) &&
               (FindCardOf(mapped.hostPath, &result->cardFolder, &result->cardMountId) ||
                Fail(ERROR_NOT_READY, error)) &&
               (result->marked || ClaimShareMode(fd, request.access, request.share, error)) &&
               PrepareContents(fd, request, *result, error);
  if (!ready) {
    close(fd);
    return false;
  }
  result->fd = fd;
  return true;
}

bool FindCardOf(const std::string& hostPath, std::string* cardFolder, unsigned long long* mountId) {
  cardFolder->clear();
  *mountId = 0;
  if (!CardFolderOf(hostPath, cardFolder))
    return true;
  return CardMountId(*cardFolder, mountId);
}

}  // namespace platform

using namespace platform;

namespace {

bool CannotHoldUnnamed(int hostError) {
  return hostError == EOPNOTSUPP || hostError == EISDIR || hostError == EINVAL;
}

// A handle on a new file object, which takes over the descriptor opened
// describes; one that awaitsName takes the name opened gives it later.
HANDLE InsertFileObject(DWORD access, OpenResult* opened, bool awaitsName) {
  FileObject* file =
      new (std::nothrow) FileObject(opened->fd, access, std::move(opened->cardFolder), opened->cardMountId);
  if (!file) {
    close(opened->fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  if (awaitsName)
    file->AwaitName(std::move(opened->parent), std::move(opened->hostName), std::move(opened->deviceName));
  HANDLE handle = InsertHandle(file);
  if (!handle) {
    file->Release();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

HANDLE FailedOpen(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// --- CreateFileW --------------------------------------------------------------
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  if (IsVolumePath(fileName))
    return OpenVolume(fileName, desiredAccess, shareMode, creationDisposition);
  if (FileCallFails("CreateFileW"))
    return INVALID_HANDLE_VALUE;
  OpenRequest request;
  request.access = ((desiredAccess & GENERIC_READ) ? kAccessRead : 0) | ((desiredAccess & GENERIC_WRITE) ? kAccessWrite : 0);
  request.share = shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  request.disposition = creationDisposition;
  request.flagsAndAttributes = flagsAndAttributes;

  OpenResult opened;
  DWORD error = ERROR_SUCCESS;
  if (!OpenDeviceFile(fileName, request, &opened, &error)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = InsertFileObject(request.access, &opened, false);
  if (handle == INVALID_HANDLE_VALUE)
    return handle;
  bool reportsExisting = opened.existed && (creationDisposition == OPEN_ALWAYS || creationDisposition == CREATE_ALWAYS);
  SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// --- files made without a name ----------------------------------------------

void device::RefuseUnnamedFiles(bool refuse) {
  s_refuseUnnamed.store(refuse, std::memory_order_relaxed);
}

HANDLE device::CreateUnnamedFileW(LPCWSTR path, DWORD flagsAndAttributes) {
  if (FileCallFails("CreateUnnamedFileW"))
    return INVALID_HANDLE_VALUE;
  MappedPath mapped;
  DWORD error = ERROR_SUCCESS;
  if (!ResolveDevicePath(path, LastComponent::Name, &mapped, &error))
    return FailedOpen(error);
  if (mapped.isRoot)
    return FailedOpen(ERROR_ACCESS_DENIED);
  constexpr DWORD kAccess = kAccessRead | kAccessWrite;
  int fd = MakeUnnamedEntry(mapped, O_RDWR, kNewFileMode, flagsAndAttributes, kAccess, 0);
  if (fd < 0)
    return FailedOpen(CannotHoldUnnamed(errno) ? ERROR_NOT_SUPPORTED : ErrorFromErrno(errno));
  OpenResult opened;
  opened.fd = fd;
  if (!FindCardOf(mapped.hostPath, &opened.cardFolder, &opened.cardMountId)) {
    close(fd);
    return FailedOpen(ERROR_NOT_READY);
  }
  opened.parent = std::move(mapped.parent);
  opened.hostName = std::move(mapped.hostName);
  opened.deviceName = std::move(mapped.givenName);
  HANDLE handle = InsertFileObject(kAccess, &opened, true);
  if (handle != INVALID_HANDLE_VALUE)
    SetLastError(ERROR_SUCCESS);
  return handle;
}

// The name is looked for without case once more: another file may have
// taken it in any spelling while this one was written.
BOOL device::NameUnnamedFile(HANDLE handle) {
  if (FileCallFails("NameUnnamedFile"))
    return FALSE;
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file)
    return FALSE;
  if (FailsOnPulledCard(*file.get()))
    return FALSE;
  std::lock_guard<std::mutex> guard(file->Lock());
  if (!file->AwaitsName())
    return FailWith(ERROR_INVALID_PARAMETER);
  std::string taken;
  if (FindEntryWithoutCase(file->NameFolder(), file->PendingDeviceName(), &taken))
    return FailWith(ERROR_FILE_EXISTS);
  if (!LinkUnnamedFile(file->Fd(), file->NameFolder(), file->PendingName()))
    return FailWith(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
  file->Named();
  return TRUE;
}

// --- ReadFile -----------------------------------------------------------------
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  StoreCount(bytesRead, 0);
  if (FileCallFails("ReadFile"))
    return FALSE;
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file)
    return FALSE;
  if (overlapped || (!buffer && bytesToRead))
    return FailWith(ERROR_INVALID_PARAMETER);
  if (!file->CanRead())
    return FailWith(ERROR_ACCESS_DENIED);
  if (FailsOnPulledCard(*file.get()))
    return FALSE;
  std::lock_guard<std::mutex> guard(file->Lock());
  int hostError = 0;
  char* bytes = static_cast<char*>(buffer);
  int fd = file->Fd();
  ssize_t done = TransferAll(
      [&](size_t offset, off_t at) { return pread(fd, bytes + offset, bytesToRead - offset, at); }, bytesToRead,
      file->Position(), &hostError);
  file->SetPosition(file->Position() + done);
  StoreCount(bytesRead, static_cast<DWORD>(done));
  if (hostError)
    return FailWith(hostError == EIO ? ERROR_READ_FAULT : ErrorFromErrno(hostError));
  return TRUE;
}

// --- WriteFile ----------------------------------------------------------------
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  StoreCount(bytesWritten, 0);
  if (FileCallFails("WriteFile"))
    return FALSE;
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file)
    return FALSE;
  if (overlapped || (!buffer && bytesToWrite))
    return FailWith(ERROR_INVALID_PARAMETER);
  if (!file->CanWrite())
    return FailWith(ERROR_ACCESS_DENIED);
  if (FailsOnPulledCard(*file.get()))
    return FALSE;
  std::lock_guard<std::mutex> guard(file->Lock());
  int hostError = 0;
  const char* bytes = static_cast<const char*>(buffer);
  int fd = file->Fd();
  DWORD fits = BytesThatFitOnCard(*file.get(), bytesToWrite);
  ssize_t done = TransferAll([&](size_t offset, off_t at) { return pwrite(fd, bytes + offset, fits - offset, at); },
                             fits, file->Position(), &hostError);
  file->SetPosition(file->Position() + done);
  StoreCount(bytesWritten, static_cast<DWORD>(done));
  if (hostError)
    return FailWith(ErrorFromErrno(hostError));
  if (fits < bytesToWrite)
    return FailWith(ERROR_DISK_FULL);  // as a full host disk: what fit stays written
  return TRUE;
}

// --- SetFilePointer -----------------------------------------------------------
DWORD SetFilePointer(HANDLE handle, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file || FailsOnPulledCard(*file.get()))
    return INVALID_SET_FILE_POINTER;
  // Without the high part the distance is a signed 32-bit number.
  long long distance = distanceToMoveHigh
                           ? static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
                                                    static_cast<DWORD>(distanceToMove))
                           : static_cast<long long>(distanceToMove);
  std::lock_guard<std::mutex> guard(file->Lock());
  long long base;
  switch (moveMethod) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = static_cast<long long>(file->Position());
      break;
    case FILE_END: {
      struct stat info;
      if (fstat(file->Fd(), &info) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
      }
      base = info.st_size;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  if ((distance > 0 && base > kMaxPosition - distance) || base + distance < 0) {
    SetLastError(distance > 0 ? ERROR_INVALID_PARAMETER : ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  unsigned long long position = static_cast<unsigned long long>(base + distance);
  if (!distanceToMoveHigh && position > 0xFFFFFFFFull) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the answer could not say where the pointer is
    return INVALID_SET_FILE_POINTER;
  }
  file->SetPosition(position);
  if (distanceToMoveHigh)
    *distanceToMoveHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);  // tells a real 0xFFFFFFFF position from a failure
  return static_cast<DWORD>(position);
}

// --- SetEndOfFile -------------------------------------------------------------
BOOL SetEndOfFile(HANDLE handle) {
  if (FileCallFails("SetEndOfFile"))
    return FALSE;
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file)
    return FALSE;
  if (!file->CanWrite())
    return FailWith(ERROR_ACCESS_DENIED);
  if (FailsOnPulledCard(*file.get()))
    return FALSE;
  std::lock_guard<std::mutex> guard(file->Lock());
  if (!CardHoldsEndAtPosition(*file.get()))
    return FailWith(ERROR_DISK_FULL);
  // A file that ends there already keeps its end: the host would still
  // journal a change of its times (a written copy is ended where it ends).
  if (SizeOf(*file.get()) == static_cast<long long>(file->Position()))
    return TRUE;
  if (ftruncate(file->Fd(), static_cast<off_t>(file->Position())) != 0)
    return FailWith(ErrorFromErrno(errno));
  return TRUE;
}

// --- GetFileSize --------------------------------------------------------------
DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file || FailsOnPulledCard(*file.get()))
    return INVALID_FILE_SIZE;
  struct stat info;
  if (fstat(file->Fd(), &info) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  unsigned long long size = static_cast<unsigned long long>(info.st_size);
  if (fileSizeHigh)
    *fileSizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

// --- FlushFileBuffers ---------------------------------------------------------
BOOL FlushFileBuffers(HANDLE handle) {
  if (FileCallFails("FlushFileBuffers"))
    return FALSE;
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file)
    return FALSE;
  if (!file->CanWrite())
    return FailWith(ERROR_ACCESS_DENIED);
  if (FailsOnPulledCard(*file.get()))
    return FALSE;
  if (fdatasync(file->Fd()) != 0)
    return FailWith(ErrorFromErrno(errno));
  return TRUE;
}

// --- GetFileTime --------------------------------------------------------------
BOOL GetFileTime(HANDLE handle, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime) {
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file || FailsOnPulledCard(*file.get()))
    return FALSE;
  EntryTimes times;
  if (!ReadTimesOfOpenFile(file->Fd(), &times))
    return FailWith(ErrorFromErrno(errno));
  if (creationTime)
    *creationTime = times.created;
  if (lastAccessTime)
    *lastAccessTime = times.accessed;
  if (lastWriteTime)
    *lastWriteTime = times.written;
  return TRUE;
}

// --- GetFileInformationByHandle ----------------------------------------------
// Answers what GetFileAttributesExW and a find would for the file's name,
// from the open file itself: its times, size, attributes and object id in
// three host calls, whatever name the file has now.
BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
  if (FileCallFails("GetFileInformationByHandle"))
    return FALSE;
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file)
    return FALSE;
  if (!information)
    return FailWith(ERROR_INVALID_PARAMETER);
  if (FailsOnPulledCard(*file.get()))
    return FALSE;
  EntryTimes times;
  struct stat facts;
  if (!ReadTimesOfOpenFile(file->Fd(), &times, &facts))
    return FailWith(ErrorFromErrno(errno));
  const DWORD stored = ReadStoredAttributes(file->Fd()) & kSettableAttributes;
  const unsigned long long size = static_cast<unsigned long long>(facts.st_size);
  const unsigned long long index = static_cast<unsigned long long>(facts.st_ino);
  *information = BY_HANDLE_FILE_INFORMATION();
  information->dwFileAttributes = stored ? stored : FILE_ATTRIBUTE_NORMAL;
  information->ftCreationTime = times.created;
  information->ftLastAccessTime = times.accessed;
  information->ftLastWriteTime = times.written;
  information->dwVolumeSerialNumber = static_cast<DWORD>(facts.st_dev);
  information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  information->nFileSizeLow = static_cast<DWORD>(size);
  information->nNumberOfLinks = static_cast<DWORD>(facts.st_nlink);
  information->nFileIndexHigh = static_cast<DWORD>(index >> 32);
  information->nFileIndexLow = static_cast<DWORD>(index);
  information->dwOID = static_cast<DWORD>(index);  // as a find reports it
  return TRUE;
}

// --- SetFileTime --------------------------------------------------------------
BOOL SetFileTime(HANDLE handle, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime) {
  if (FileCallFails("SetFileTime"))
    return FALSE;
  ObjectRef<FileObject> file(ReferenceFile(handle));
  if (!file)
    return FALSE;
  if (!file->CanWrite())
    return FailWith(ERROR_ACCESS_DENIED);
  if (FailsOnPulledCard(*file.get()))
    return FALSE;
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (lastAccessTime)
    times[0] = TimespecFromFileTime(*lastAccessTime);
  if (lastWriteTime)
    times[1] = TimespecFromFileTime(*lastWriteTime);
  if ((lastAccessTime || lastWriteTime) && futimens(file->Fd(), times) != 0)
    return FailWith(ErrorFromErrno(errno));
  if (creationTime && !StoreCreationTime(file->Fd(), *creationTime))
    return FailWith(errno == ENOTSUP ? ERROR_NOT_SUPPORTED : ErrorFromErrno(errno));
  return TRUE;
}
