/*
 * Owns one host descriptor from construction until the destructor closes it.
 */
#include "file/FileObject.h"

#include "storage/StorageCards.h"

#include <unistd.h>

namespace platform {

FileObject::FileObject(int fd, DWORD access, std::string cardFolder, unsigned long long cardMountId)
    : KernelObject(ObjectKind::File),
      m_fd(fd),
      m_access(access),
      m_cardFolder(std::move(cardFolder)),
      m_cardMountId(cardMountId) {}

bool FileObject::OnPulledCard() const {
  // An empty card folder ends the test early, so a file on no card never counts as pulled.
  return !m_cardFolder.empty() && !CardStillInserted(m_cardFolder, m_cardMountId);
}

// Closing the descriptor also drops the handle's share-mode claims.
FileObject::~FileObject() {
  close(m_fd);
}

}  // namespace platform
