// Puts a helper program or library that the build made into the test's
// device root.
#pragma once

#include "support/TestDevice.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace module_tests {

// Makes a device folder with the folders above it ("\Program Files\Vocel").
inline void MakeDeviceFolder(const std::string& deviceFolder) {
  std::string folder = testing_support::HostPath(deviceFolder);
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos)
      break;
  }
}

// Copies build/tests/helpers/<builtName> to the device path
// "<deviceFolder>\<name>" (deviceFolder like "\Program Files\Vocel"),
// making the folder first. False when the copy failed.
inline bool StageHelper(const std::string& builtName, const std::string& deviceFolder, const std::string& name) {
  MakeDeviceFolder(deviceFolder);
  std::string target = testing_support::HostPath(deviceFolder) + "/" + name;
  std::string bytes = testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/tests/helpers/" + builtName);
  return !bytes.empty() && testing_support::WriteHostFile(target, bytes) && chmod(target.c_str(), 0755) == 0;
}

// The command line the echo helper (cmdecho) recorded under HKLM
// "Test\Child", or empty when it has not run.
inline std::u16string EchoedCommandLine() {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Child", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::u16string();
  WCHAR text[MAX_PATH] = {};
  DWORD size = sizeof text - sizeof(WCHAR);
  RegQueryValueExW(key, u"CommandLine", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return text;
}

// Swaps a folder of the device root for a link to a folder outside it, and
// back, as fast as it can while it lives: what a process of the same user
// could do to make the device load or run code outside its root between
// the check of a path and the use of it.
class FolderSwapper {
 public:
  FolderSwapper(const std::string& folder, const std::string& outside)
      : m_folder(folder), m_kept(folder + ".kept"), m_outside(outside), m_thread([this] { Run(); }) {}
  ~FolderSwapper() {
    m_stop = true;
    m_thread.join();
  }
  FolderSwapper(const FolderSwapper&) = delete;
  FolderSwapper& operator=(const FolderSwapper&) = delete;

  unsigned long Swaps() const { return m_swaps; }

 private:
  void Run() {
    while (!m_stop) {
      if (rename(m_folder.c_str(), m_kept.c_str()) != 0)
        continue;
      if (symlink(m_outside.c_str(), m_folder.c_str()) == 0) {
        ++m_swaps;
        unlink(m_folder.c_str());
      }
      rename(m_kept.c_str(), m_folder.c_str());
      // The real folder stays a moment, so that look-ups find it.
      usleep(kRealFolderUs);
    }
  }

  static constexpr useconds_t kRealFolderUs = 50;

  const std::string m_folder;
  const std::string m_kept;
  const std::string m_outside;
  std::atomic<bool> m_stop{false};
  std::atomic<unsigned long> m_swaps{0};
  std::thread m_thread;
};

// A folder beside the test's device root, outside it, with a copy of a
// helper the build made; removed with its contents.
class OutsideHelper {
 public:
  OutsideHelper(const std::string& builtName, const std::string& name)
      : m_folder(testing_support::DeviceRoot() + "-outside"), m_file(m_folder + "/" + name) {
    mkdir(m_folder.c_str(), 0700);
    const std::string bytes =
        testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/tests/helpers/" + builtName);
    m_made = !bytes.empty() && testing_support::WriteHostFile(m_file, bytes) && chmod(m_file.c_str(), 0755) == 0;
  }
  ~OutsideHelper() {
    unlink(m_file.c_str());
    rmdir(m_folder.c_str());
  }
  OutsideHelper(const OutsideHelper&) = delete;
  OutsideHelper& operator=(const OutsideHelper&) = delete;

  bool Made() const { return m_made; }
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
  std::string m_file;
  bool m_made = false;
};

}  // namespace module_tests
