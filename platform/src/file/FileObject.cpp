#include "file/FileObject.h"

#include <unistd.h>

namespace platform {

FileObject::FileObject(int fd, DWORD access, std::string cardFolder)
    : KernelObject(ObjectKind::File), m_fd(fd), m_access(access), m_cardFolder(std::move(cardFolder)) {}

// Closing the descriptor also drops the handle's share-mode claims.
FileObject::~FileObject() {
  close(m_fd);
}

}  // namespace platform
