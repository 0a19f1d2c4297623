#include "file/FileObject.h"

#include <unistd.h>

namespace platform {

FileObject::FileObject(int fd, DWORD access) : KernelObject(ObjectKind::File), m_fd(fd), m_access(access) {}

// Closing the descriptor also drops the handle's share-mode claims.
FileObject::~FileObject() {
  close(m_fd);
}

}  // namespace platform
