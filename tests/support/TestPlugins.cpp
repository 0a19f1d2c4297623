/*
 * Puts built libraries into the test device's file system and describes them in its registry. An
 * install copies the library first and then registers the device path that the copy returned, so a
 * key is not written for a library that failed to copy. An empty path tells the caller that one of
 * the steps failed. Tests call this anew each time, since every test has its own device root.
 */
#include "support/TestPlugins.h"

#include <windows.h>

#include <sys/stat.h>

#include "support/TestDevice.h"

namespace testing_support {

const char16_t kPluginFolder[] = u"\\Program Files\\Vocel";

namespace {

const char16_t kFormatsKey[] = u"\\Software\\Tarvo\\Formats\\";

std::string Narrow(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text)
    bytes.push_back(static_cast<char>(c));  // device paths of tests are ASCII
  return bytes;
}

void MakeDeviceFolder(const std::u16string& deviceFolder) {
  const std::string folder = HostPath(Narrow(deviceFolder));
  // Makes each parent in turn: "/a/b" makes "/a", then "/a/b" once no slash is left. Results are
  // ignored because most parents exist already; a real failure shows when the file is written.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos)
      break;
  }
}

bool SetString(HKEY key, const char16_t* name, const char16_t* text) {
  // Null leaves the value out of the key and counts as success, unlike an empty text, which is
  // written.
  if (!text)
    return true;
  // The size is in bytes and includes the terminator: u"wav" takes (3 + 1) * 2 = 8.
  const DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const char16_t* name, DWORD value) {
  if (value == kNoValue)
    return true;
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

std::string BuiltHelper(const std::string& name) {
  return std::string(VOCEL_BUILD_DIR) + "/tests/helpers/" + name;
}

}  // namespace

bool RegisterComponent(const PluginRegistration& registration) {
  const std::u16string path = std::u16string(kFormatsKey) + registration.subKey;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // Stops at the first value that fails; those already written stay, and the key is still closed.
  const bool written = SetString(key, u"Dll", registration.dll) && SetString(key, u"Name", registration.name) &&
                       SetString(key, u"Ext", registration.ext) && SetDword(key, u"Icon", registration.icon) &&
                       SetDword(key, u"Codec", registration.codec);
  RegFlushKey(key);
  RegCloseKey(key);
  return written;
}

std::u16string CopyLibraryToDevice(const std::string& builtPath, const std::u16string& deviceFolder,
                                   const std::u16string& fileName) {
  MakeDeviceFolder(deviceFolder);
  const std::u16string devicePath = deviceFolder + u"\\" + fileName;
  const std::string target = HostPath(Narrow(devicePath));
  const std::string bytes = ReadHostFile(builtPath);
  // An empty read means the library was not built or cannot be read, and fails here rather than
  // installing an empty file.
  if (bytes.empty() || !WriteHostFile(target, bytes) || chmod(target.c_str(), 0755) != 0)
    return std::u16string();
  return devicePath;
}

std::u16string InstallWavPlugin(const std::u16string& deviceFolder) {
  const std::u16string dll = CopyLibraryToDevice(BuiltHelper("wavplugin.dll"), deviceFolder, u"wavplugin.dll");
  // Three keys share one library. If a later one fails, the copy and the earlier keys remain in
  // the device root.
  if (dll.empty() ||
      !RegisterComponent({u"wav", dll.c_str(), u"wav", u"wav", 2}) ||
      !RegisterComponent({u"lwav", dll.c_str(), u"lwav", u"lwav", 2}) ||
      !RegisterComponent({u"WAV encoder", dll.c_str(), u"WAV encoder", u"wav", 4}))
    return std::u16string();
  return dll;
}

std::u16string InstallOggPlugin(const std::u16string& deviceFolder) {
  // Taken from the build's deliverables, not from the test helpers.
  const std::u16string dll = CopyLibraryToDevice(BuildBinFolder() + "/Sonarix.dll", deviceFolder, u"Sonarix.dll");
  if (dll.empty() || !RegisterComponent({u"OGG encoder", dll.c_str(), u"OGG encoder", u"ogg", 4}))
    return std::u16string();
  return dll;
}

}  // namespace testing_support
