#include "foundation/FileFinder.h"

namespace {

// Extensions of system modules that listings leave out.
const WCHAR* const kSystemExtensions[] = {u"dll", u"cpl", u"drv"};
const size_t kExtensionLength = 3;

bool HasSystemExtension(const WCHAR* name) {
  const size_t length = wcslen(name);
  if (length < kExtensionLength + 1 || name[length - kExtensionLength - 1] != u'.')
    return false;
  for (const WCHAR* extension : kSystemExtensions) {
    if (_wcsicmp(name + length - kExtensionLength, extension) == 0)
      return true;
  }
  return false;
}

}  // namespace

bool IsDotEntry(const WCHAR* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

FileFinder::FileFinder() : findData(), m_reserved(0), m_handle(nullptr) {}

FileFinder::~FileFinder() { Close(); }

BOOL FileFinder::First(const WCHAR* pattern) {
  Close();
  HANDLE handle = FindFirstFileW(pattern, &findData);
  if (handle == INVALID_HANDLE_VALUE)
    return FALSE;
  m_handle = handle;
  return TRUE;
}

BOOL FileFinder::Next() {
  return m_handle ? FindNextFileW(m_handle, &findData) : FALSE;
}

void FileFinder::Close() {
  if (m_handle)
    FindClose(m_handle);
  m_handle = nullptr;
}

BOOL FileFinder::IsWanted(BOOL skipRom, BOOL skipSystem) const {
  if (IsDotEntry(findData.cFileName))
    return FALSE;
  if (skipRom && (findData.dwFileAttributes & (FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE)))
    return FALSE;
  if (skipSystem && ((findData.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || HasSystemExtension(findData.cFileName)))
    return FALSE;
  return TRUE;
}
