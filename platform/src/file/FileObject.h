// An open file: the kernel object behind a CreateFileW handle.
#pragma once

#include "file/HostFd.h"
#include "kernel/KernelObject.h"

#include <mutex>
#include <string>

namespace platform {

class FileObject final : public KernelObject {
 public:
  // Takes over fd; access holds the kAccess* bits the handle was opened with;
  // cardFolder is the host folder of the storage card the file lies on,
  // empty when none (writes there are held to the card's size limit), and
  // cardMountId the identity of the card's insertion the handle belongs to.
  FileObject(int fd, DWORD access, std::string cardFolder, unsigned long long cardMountId);
  ~FileObject() override;

  int Fd() const { return m_fd; }
  bool CanRead() const { return (m_access & FILE_SHARE_READ) != 0; }
  bool CanWrite() const { return (m_access & FILE_SHARE_WRITE) != 0; }
  const std::string& CardFolder() const { return m_cardFolder; }
  // The file lies on a card that was pulled since the handle was opened:
  // every call on the handle then fails, as on a device, also once the
  // card is back.
  bool OnPulledCard() const;

  // A file made without a name keeps where its name is to go until it
  // takes it (NameUnnamedFile).
  void AwaitName(SharedHostFd folder, std::string hostName, std::u16string name) {
    m_nameFolder = std::move(folder);
    m_pendingName = std::move(hostName);
    m_pendingDeviceName = std::move(name);
  }
  bool AwaitsName() const { return m_nameFolder.IsOpen(); }
  int NameFolder() const { return m_nameFolder.Get(); }
  const std::string& PendingName() const { return m_pendingName; }
  const std::u16string& PendingDeviceName() const { return m_pendingDeviceName; }
  void Named() { m_nameFolder.Reset(); }

  // The file pointer belongs to the handle; calls that move it hold Lock().
  std::mutex& Lock() { return m_mutex; }
  unsigned long long Position() const { return m_position; }
  void SetPosition(unsigned long long position) { m_position = position; }

 private:
  const int m_fd;
  const DWORD m_access;
  const std::string m_cardFolder;
  const unsigned long long m_cardMountId;
  std::mutex m_mutex;
  unsigned long long m_position = 0;
  SharedHostFd m_nameFolder;
  std::string m_pendingName;
  std::u16string m_pendingDeviceName;
};

}  // namespace platform
