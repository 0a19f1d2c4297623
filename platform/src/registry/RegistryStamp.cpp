// The registry's write counts: <run>/registry-counts/<key id> gets one byte
// appended per committed transaction that changed that key's values, and
// <run>/registry-counts/deleted one per transaction that deleted keys (a
// deleted key's id may come back for another key). Appends are atomic, so
// the files' sizes count without a lock, and a later reader needs a stat or
// two, not the database. A stamp compares a file's identity, size and
// change time, never the number itself: a count that cannot be appended to
// is replaced or grown instead, and a write whose count cannot be kept at
// all is not answered as a success.

#include "registry/RegistryStamp.h"

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"
#include "ipc/RunFiles.h"

#include <vocel/device.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kCountsFolder[] = "registry-counts";
std::atomic<unsigned long long> s_writesOfThisProcess{0};
constexpr char kDeletionsName[] = "deleted";

// How far a count that cannot be appended to grows: far beyond what the
// appends of other processes, which take no lock, could add while it is
// grown, so that its size never goes back to one a stamp has seen.
constexpr off_t kSpoiledGrowth = off_t(1) << 20;

// Appends to a count that other writers keep replacing before one counts.
constexpr int kMaxAppends = 3;

// The count replaced by a new empty file: another file, and never a missing
// one, which is what stamps taken before the key's first write saw.
bool ReplaceByEmptyFile(int folder, const std::string& name) {
  const std::string fresh = name + "." + std::to_string(getpid());
  if (mknodat(folder, fresh.c_str(), S_IFREG | 0600, 0) == 0 &&
      renameat(folder, fresh.c_str(), folder, name.c_str()) == 0)
    return true;
  unlinkat(folder, fresh.c_str(), 0);
  return false;
}

// The open count grown past every size it had: a hole takes no room, so
// this holds when the disk is too full for a byte or a file. Those growing
// a count take its lock, so none grows it from a size read before
// another's growth (which would shrink it).
bool GrowPastEverySize(int count) {
  if (ipc::LockRetrying(count, LOCK_EX) != 0)
    return false;
  struct stat status;
  const bool grown = fstat(count, &status) == 0 && ftruncate(count, status.st_size + kSpoiledGrowth) == 0;
  ipc::LockRetrying(count, LOCK_UN);
  return grown;
}

// The count name in folder, opened for appending (made when missing). What
// stands in its place and cannot be opened (a link) is replaced first.
int OpenCountFile(int folder, const std::string& name) {
  const int flags = O_WRONLY | O_APPEND | O_CREAT;
  const int count = OpenBeneath(folder, name, flags, 0600);
  if (count >= 0 || errno == EMFILE || errno == ENFILE || !ReplaceByEmptyFile(folder, name))
    return count;
  return OpenBeneath(folder, name, flags, 0600);
}

// The counts folder stays open for the device root it lies in: a file
// operation writes the registry once per file, and opening the folder anew
// each time took most of the count's calls. One removed since (no links
// left) is opened anew, so a new run folder counts from its own start.
class CountsFolder {
 public:
  static CountsFolder& Instance() {
    static CountsFolder* folder = new CountsFolder;  // never destroyed: the registry is written until the very end
    return *folder;
  }

  // The folder (shared with the caller) and the count file name in it,
  // opened for appending; false when either cannot be opened.
  bool OpenCount(const std::string& name, SharedHostFd* folder, HostFd* count) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!OpenLocked())
      return false;
    count->Reset(OpenCountFile(m_folder.Get(), name));
    *folder = m_folder;
    return count->IsOpen();
  }

 private:
  bool OpenLocked() {
    const std::string root = device::Root();
    struct stat status;
    if (m_folder.IsOpen() && m_root == root && fstat(m_folder.Get(), &status) == 0 && status.st_nlink > 0)
      return true;
    m_folder.Reset(OpenRunSubfolder(kCountsFolder));
    m_root = root;
    return m_folder.IsOpen();
  }

  std::mutex m_lock;  // everything below
  std::string m_root;
  SharedHostFd m_folder;
};

// A key never written since the run folder was made has no count file: it
// reads as none (file 0), which the file that the first write makes ends.
// Reading makes nothing. The name is one component of a folder opened
// without links, and a link in its place is not followed.
bool ReadCount(int folder, const std::string& name, device::RegistryCount* count) {
  struct stat status;
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT)
      return false;
    *count = device::RegistryCount();
    return true;
  }
  if (!S_ISREG(status.st_mode))
    return false;
  count->file = status.st_ino;
  count->size = static_cast<unsigned long long>(status.st_size);
  count->changedSeconds = status.st_ctim.tv_sec;
  count->changedNanoseconds = status.st_ctim.tv_nsec;
  return true;
}

bool SameCount(const device::RegistryCount& first, const device::RegistryCount& second) {
  return first.file == second.file && first.size == second.size && first.changedSeconds == second.changedSeconds &&
         first.changedNanoseconds == second.changedNanoseconds;
}

}  // namespace

// It is never removed, for a missing file reads as a key never written.
bool SpoilCount(int folder, const std::string& name, int count) {
  return ReplaceByEmptyFile(folder, name) || GrowPastEverySize(count);
}

bool PendingCount::PrepareKeyWrite(KeyId key) {
  return Prepare(std::to_string(key));
}

bool PendingCount::PrepareDeletion() {
  return Prepare(kDeletionsName);
}

bool PendingCount::Prepare(const std::string& name) {
  m_name = name;
  return CountsFolder::Instance().OpenCount(name, &m_folder, &m_count);
}

// The byte must land in the file that stamps read: one replaced since it
// was opened (another writer spoiled it) no longer has a name, and the byte
// goes again into the file found now.
bool PendingCount::Advance() {
  if (!m_count.IsOpen())
    return true;
  s_writesOfThisProcess.fetch_add(1);
  for (int attempt = 0; attempt < kMaxAppends; ++attempt) {
    if (write(m_count.Get(), "w", 1) != 1)
      return SpoilCount(m_folder.Get(), m_name, m_count.Get());
    struct stat status;
    if (fstat(m_count.Get(), &status) == 0 && status.st_nlink > 0)
      return true;
    if (!CountsFolder::Instance().OpenCount(m_name, &m_folder, &m_count))
      return false;
  }
  return false;
}

bool ReadStampOfKey(KeyId key, device::RegistryStamp* stamp) {
  struct stat database;
  if (lstat(device::RegistryPath().c_str(), &database) != 0 || !S_ISREG(database.st_mode))
    return false;
  HostFd folder(OpenRunSubfolder(kCountsFolder));
  if (!folder.IsOpen() || !ReadCount(folder.Get(), std::to_string(key), &stamp->keyWrites) ||
      !ReadCount(folder.Get(), kDeletionsName, &stamp->deletions))
    return false;
  stamp->databaseDevice = database.st_dev;
  stamp->database = database.st_ino;
  stamp->key = key;
  return true;
}

}  // namespace platform

namespace device {

unsigned long long RegistryWritesOfThisProcess() {
  return platform::s_writesOfThisProcess.load();
}

bool RegistryStampHolds(const RegistryStamp& stamp) {
  RegistryStamp now;
  return stamp.key > platform::RegistryDatabase::kLocalMachine && platform::ReadStampOfKey(stamp.key, &now) &&
         now.databaseDevice == stamp.databaseDevice && now.database == stamp.database &&
         platform::SameCount(now.keyWrites, stamp.keyWrites) && platform::SameCount(now.deletions, stamp.deletions);
}

}  // namespace device
