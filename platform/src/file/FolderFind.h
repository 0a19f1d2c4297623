// The entries of one folder that match a pattern, as FindFirstFileW lists
// them.
#pragma once

#include "file/FindObject.h"
#include "file/HostFd.h"
#include "file/PathMap.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform {

class FolderFind final : public FindObject {
 public:
  // folder: the listed folder, kept open for the find's life; names: the
  // host names that matched, in the order to report them.
  FolderFind(SharedHostFd folder, bool folderIsRoot, std::vector<std::string> names);

  // A find handle over names with its first entry in data; when none of
  // them is left to report, INVALID_HANDLE_VALUE with noEntryError.
  // firstInfo: what fstatat (not following a link) just said of the first
  // name, or null.
  static HANDLE Start(SharedHostFd folder, bool folderIsRoot, std::vector<std::string> names, WIN32_FIND_DATAW* data,
                      DWORD noEntryError, const struct stat* firstInfo = nullptr);

  bool Next(WIN32_FIND_DATAW* data) override;

  // Fills data for one host entry of folder; false when it vanished or
  // cannot be named on the device. stated: what fstatat just said of it, or
  // null to ask.
  static bool Describe(const SharedHostFd& folder, bool folderIsRoot, const std::string& name, WIN32_FIND_DATAW* data,
                       const struct stat* stated = nullptr);

 private:
  bool Advance(WIN32_FIND_DATAW* data, const struct stat* firstInfo);

  const SharedHostFd m_folder;
  const bool m_folderIsRoot;
  const std::vector<std::string> m_names;
  std::mutex m_mutex;
  size_t m_next = 0;
};

}  // namespace platform
