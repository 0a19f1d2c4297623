// Volumes: a storage card opened as "\<card>\Vol:", and DeviceIoControl on it.

#include "storage/Volume.h"

#include "file/NameCompare.h"
#include "file/PathSeparators.h"
#include "kernel/KernelObject.h"
#include "storage/StorageCards.h"
#include "text/Utf.h"

#include <vocel/device.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// Recognises volume paths, turns one that names an inserted card into a handle, and formats the
// card through that handle. OpenVolume looks the name up among the inserted cards and keeps the
// card's folder, mount id and write permission in a VolumeObject. DeviceIoControl gets that object
// back from the handle and hands it to FormatVolume. The mount id ties a handle to one insertion
// of the card, so it is tested again before anything is deleted.
constexpr char16_t kVolumeName[] = u"Vol:";

class VolumeObject final : public KernelObject {
 public:
  VolumeObject(std::string cardFolder, unsigned long long mountId, bool writable)
      : KernelObject(ObjectKind::Volume), m_cardFolder(std::move(cardFolder)), m_mountId(mountId), m_writable(writable) {}

  const std::string& CardFolder() const { return m_cardFolder; }
  // The card is still in as it was when the volume was opened.
  bool StillInserted() const { return CardStillInserted(m_cardFolder, m_mountId); }
  bool Writable() const { return m_writable; }

 private:
  // Fixed when the volume is opened: later calls judge the handle by these values, not by the path
  // it was opened with.
  const std::string m_cardFolder;
  const unsigned long long m_mountId;
  const bool m_writable;
};

// The card's name in "\<card>\Vol:", empty when the path is no volume path.
std::u16string CardNameOf(LPCWSTR fileName) {
  if (!fileName || !IsPathSeparator(fileName[0]))
    return std::u16string();
  // For "\Card\Vol:" path becomes "Card\Vol:" and separator 4, so the name is the first 4
  // characters and the rest is "Vol:".
  std::u16string path(fileName + 1);
  size_t separator = FirstPathSeparator(path);
  // Position 0 would mean an empty card name, npos a path of one part only. The whole remainder
  // must match, so "\Card\Vol:\x" is no volume path.
  if (separator == 0 || separator == std::u16string::npos || !NamesEqual(path.substr(separator + 1), kVolumeName))
    return std::u16string();
  return path.substr(0, separator);
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// Deletes everything inside the folder open as dir (closed here); false
// when anything stayed.
bool EmptyFolder(int dir) {
  DIR* listing = fdopendir(dir);
  // On success the listing owns dir and closedir closes it; only after a failure must it be closed
  // by hand.
  if (!listing) {
    close(dir);
    return false;
  }
  bool emptied = true;
  while (struct dirent* entry = readdir(listing)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
      continue;
    // Each entry is first tried as a file. A link is removed itself, not followed, and EISDIR
    // tells that the entry is a folder to be emptied first.
    if (unlinkat(dirfd(listing), entry->d_name, 0) == 0)
      continue;
    if (errno != EISDIR) {
      emptied = false;
      continue;
    }
    // O_NOFOLLOW keeps the deletion inside the card, should the entry have become a link since the
    // unlinkat.
    int child = openat(dirfd(listing), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The old value of emptied comes last, so this folder is still removed after an earlier
    // failure, while one failure keeps the result false.
    emptied = child >= 0 && EmptyFolder(child) && unlinkat(dirfd(listing), entry->d_name, AT_REMOVEDIR) == 0 &&
              emptied;
  }
  closedir(listing);
  return emptied;
}

// Formatting a card leaves it empty; its size limit stays, as a card keeps
// its capacity.
BOOL FormatVolume(const VolumeObject& volume) {
  if (!volume.Writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!volume.StillInserted()) {
    SetLastError(ERROR_NOT_READY);  // the card was pulled since it was opened
    return FALSE;
  }
  int dir = OpenCardFolder(volume.CardFolder());
  // EmptyFolder closes dir on both outcomes. Deletions are not undone: after a failure partway,
  // the entries removed so far are gone.
  if (dir < 0 || !EmptyFolder(dir)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool IsVolumePath(LPCWSTR fileName) {
  return !CardNameOf(fileName).empty();
}

HANDLE OpenVolume(LPCWSTR fileName, DWORD desiredAccess, DWORD, DWORD creationDisposition) {
  if (creationDisposition != OPEN_EXISTING)
    return Fail(ERROR_ACCESS_DENIED);
  const std::u16string cardName = CardNameOf(fileName);
  std::string found;
  for (const std::string& name : CardFolderNames()) {
    if (NamesEqual(FromUtf8(name), cardName)) {
      // The path takes the listed name, not the caller's spelling, so that it names the host
      // folder exactly.
      found = device::FileSystemRoot() + "/" + name;
      break;
    }
  }
  unsigned long long mountId = 0;
  // Fails also when the card was pulled between the listing and this call.
  if (found.empty() || !CardMountId(found, &mountId))
    return Fail(ERROR_FILE_NOT_FOUND);
  VolumeObject* volume = new (std::nothrow) VolumeObject(found, mountId, (desiredAccess & GENERIC_WRITE) != 0);
  if (!volume)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  HANDLE handle = InsertHandle(volume);
  // Without a handle nobody else holds the object, so its reference is given up here.
  if (!handle) {
    volume->Release();
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}

}  // namespace platform

using namespace platform;

// --- DeviceIoControl ----------------------------------------------------------
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID, DWORD, LPVOID, DWORD, LPDWORD bytesReturned,
                     LPOVERLAPPED overlapped) {
  // Set before the checks, so that a failing call also reports 0 bytes.
  if (bytesReturned)
    *bytesReturned = 0;
  // Asking for ObjectKind::Volume is what makes the cast valid.
  ObjectRef<VolumeObject> volume(static_cast<VolumeObject*>(ReferenceHandle(device, ObjectKind::Volume)));
  if (!volume) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (ioControlCode != IOCTL_DISK_FORMAT_VOLUME) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return FormatVolume(*volume.get());
}
