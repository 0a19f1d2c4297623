// The registry's write counts: <run>/registry-counts/<key id> gets one byte
// appended per committed transaction that changed that key's values, and
// <run>/registry-counts/deleted one per transaction that deleted keys (a
// deleted key's id may come back for another key). Appends are atomic, so
// the files' sizes count without a lock, and a later reader needs a stat or
// two, not the database.

#include "registry/RegistryStamp.h"

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"

#include <vocel/device.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kCountsFolder[] = "registry-counts";
std::atomic<unsigned long long> s_writesOfThisProcess{0};
constexpr char kDeletionsName[] = "deleted";

// A count that could not be kept: no stamp taken before may hold again. The
// file is replaced by a new empty one (another file, and never a missing
// one, which is what stamps taken before the first write saw); only when
// no file can be made at all does it go.
void SpoilCount(int folder, const std::string& name) {
  const std::string fresh = name + "." + std::to_string(getpid());
  if (mknodat(folder, fresh.c_str(), S_IFREG | 0600, 0) == 0 &&
      renameat(folder, fresh.c_str(), folder, name.c_str()) == 0)
    return;
  unlinkat(folder, fresh.c_str(), 0);
  unlinkat(folder, name.c_str(), 0);
}

// The counts folder stays open for the device root it lies in: a file
// operation writes the registry once per file, and opening the folder anew
// each time took most of the count's calls. One removed since (no links
// left) is opened anew, so a new run folder counts from its own start.
class CountsFolder {
 public:
  // Appends one byte to the count file name.
  void Count(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    const int folder = OpenLocked();
    if (folder < 0)
      return;
    HostFd count(OpenBeneath(folder, name, O_WRONLY | O_APPEND | O_CREAT, 0600));
    if (!count.IsOpen() || write(count.Get(), "w", 1) != 1)
      SpoilCount(folder, name);
  }

 private:
  int OpenLocked() {
    const std::string root = device::Root();
    struct stat status;
    if (m_folder.IsOpen() && m_root == root && fstat(m_folder.Get(), &status) == 0 && status.st_nlink > 0)
      return m_folder.Get();
    m_folder.Reset(OpenRunSubfolder(kCountsFolder));
    m_root = root;
    return m_folder.Get();
  }

  std::mutex m_lock;  // everything below
  std::string m_root;
  HostFd m_folder;
};

void Count(const std::string& name) {
  s_writesOfThisProcess.fetch_add(1);
  static CountsFolder* folder = new CountsFolder;  // never destroyed: the registry is written until the very end
  folder->Count(name);
}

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

void CountKeyWrite(KeyId key) {
  Count(std::to_string(key));
}

void CountKeyDeletion() {
  Count(kDeletionsName);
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
