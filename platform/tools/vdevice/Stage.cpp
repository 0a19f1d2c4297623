// Staging the deliverables into "\Program Files\Vocel".

#include "Stage.h"

#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"

#include <vocel/bluetooth.h>
#include <vocel/device.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kProgramFolder[] = "Program Files/Vocel";
const char16_t kProgramFolderDevicePath[] = u"\\Program Files\\Vocel";

// Files copied when the build made them; the platform library and its
// device processes go beside the programs so that the staged folder runs on
// its own.
const char* const kDeliverables[] = {"Vocel.exe", "Vocel.exe.main", "Sonarix.dll", "Callward.dll", "Callwardkick.exe",
                                     "libvocelplatform.so", "vnotifyd", "vservices", "vshell", "vbluetooth"};
const char* const kDataFolders[] = {"Skins", "Lang"};
// Codec plug-ins from outside the system that a device comes with, built
// beside the deliverables in outside/: the PCM WAV plug-in (a "wav" decoder
// and the "WAV encoder" the default presets name), the MP3 plug-in (the "MP3
// encoder" of the default presets and an "mp3" decoder) and the Ogg Vorbis
// decoder "ogg" for the system's own OGG encoder. No plug-in provides the
// "TAF encoder" of the first preset.
const char kOutsideFolder[] = "outside";

// Plug-in registrations under the codec registry's key, in the form the
// codec registry reads: library path, component name, extensions, icon id
// (inside the library; the file list shows it for the extensions) and
// component type.
const char16_t kFormatsKey[] = u"\\Software\\Tarvo\\Formats\\";
constexpr DWORD kDecoderType = 2;
constexpr DWORD kEncoderType = 4;
constexpr DWORD kNoIcon = 0;
// The icons of the file types, as the plug-ins' own descriptors name them.
constexpr DWORD kWavFileIcon = 201;
constexpr DWORD kMp3FileIcon = 202;
constexpr DWORD kOggFileIcon = 203;
struct Component {
  const char16_t* name;  // also the registration's subkey
  const char16_t* extensions;
  DWORD type;
  DWORD icon;
};
const Component kOggComponents[] = {{u"OGG encoder", u"ogg", kEncoderType, kNoIcon}};

struct OutsidePlugin {
  const char* fileName;
  std::vector<Component> components;
};
const OutsidePlugin kOutsidePlugins[] = {
    {"wavplugin.dll", {{u"wav", u"wav", kDecoderType, kWavFileIcon}, {u"WAV encoder", u"wav", kEncoderType, kNoIcon}}},
    {"mp3plugin.dll", {{u"mp3", u"mp3", kDecoderType, kMp3FileIcon}, {u"MP3 encoder", u"mp3", kEncoderType, kNoIcon}}},
    {"vorbisplugin.dll", {{u"ogg", u"ogg", kDecoderType, kOggFileIcon}}},
};

// What the installer writes: where the program lives (the call service
// reads it), and on a fresh install the flag that makes the program's first
// start write its version and default key assignments.
const char16_t kInstallKey[] = u"SOFTWARE\\Apps\\Tarvo Vocello";
const char16_t kApplicationKey[] = u"\\Software\\Tarvo\\Vocel";

bool Exists(const std::string& path, bool* isFolder = nullptr) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0)
    return false;
  if (isFolder)
    *isFolder = S_ISDIR(info.st_mode);
  return true;
}

bool Report(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "vdevice stage: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
  return false;
}

bool WriteAll(int fd, const char* data, ssize_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    data += written;
    size -= written;
  }
  return true;
}

// Copies into a fresh temporary of this run in the target folder (opened
// through the root's descriptor), then renames it over the target: a
// program that runs from the old file keeps running, an interrupted copy
// never leaves a half-written deliverable, and nothing planted in the
// folder (a link under any name) is ever opened.
bool CopyFile(const std::string& from, int folder, const std::string& folderPath, const std::string& name) {
  platform::HostFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!in.IsOpen() || fstat(in.Get(), &info) != 0)
    return Report("cannot read", from);
  const std::string temporary = platform::UniqueTemporaryName("." + name);
  platform::HostFd out(platform::CreateFreshFile(folder, temporary, info.st_mode & 0755));
  if (!out.IsOpen())
    return Report("cannot write", folderPath + "/" + temporary);
  char buffer[1 << 16];
  bool copied = true;
  for (;;) {
    ssize_t got = read(in.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    if (!WriteAll(out.Get(), buffer, got)) {
      copied = false;
      break;
    }
  }
  copied = close(out.Release()) == 0 && copied;
  if (!copied || renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    Report("cannot copy to", folderPath + "/" + name);
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

// The folder name in parent, made when missing; a link in its place is
// refused, never followed.
int OpenSubfolder(int parent, const std::string& parentPath, const std::string& name) {
  if (mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
    Report("cannot create", parentPath + "/" + name);
    return -1;
  }
  int folder = platform::OpenFolderBeneath(parent, name);
  if (folder < 0)
    Report("cannot open", parentPath + "/" + name);
  return folder;
}

bool CopyFolder(const std::string& from, int parent, const std::string& parentPath, const std::string& name) {
  const std::string toPath = parentPath + "/" + name;
  platform::HostFd to(OpenSubfolder(parent, parentPath, name));
  if (!to.IsOpen())
    return false;
  DIR* folder = opendir(from.c_str());
  if (!folder)
    return Report("cannot list", from);
  bool copied = true;
  while (dirent* entry = readdir(folder)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..")
      continue;
    bool isFolder = false;
    if (!Exists(from + "/" + entryName, &isFolder))
      continue;
    copied = (isFolder ? CopyFolder(from + "/" + entryName, to.Get(), toPath, entryName)
                       : CopyFile(from + "/" + entryName, to.Get(), toPath, entryName)) &&
             copied;
  }
  closedir(folder);
  return copied;
}

LONG SetString(HKEY key, const char16_t* name, const std::u16string& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG RegisterComponent(const std::u16string& library, const Component& component) {
  HKEY key;
  const std::u16string path = std::u16string(kFormatsKey) + component.name;
  LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS)
    return error;
  for (LONG result : {SetString(key, u"Dll", library), SetString(key, u"Name", component.name),
                      SetString(key, u"Ext", component.extensions), SetDword(key, u"Icon", component.icon),
                      SetDword(key, u"Codec", component.type), RegFlushKey(key)}) {
    if (error == ERROR_SUCCESS)
      error = result;
  }
  RegCloseKey(key);
  return error;
}

bool RegisterPlugin(const char* fileName, const Component* components, size_t count) {
  const std::u16string library = std::u16string(kProgramFolderDevicePath) + u"\\" +
                                 std::u16string(fileName, fileName + std::strlen(fileName));
  LONG error = ERROR_SUCCESS;
  for (size_t i = 0; i < count && error == ERROR_SUCCESS; ++i)
    error = RegisterComponent(library, components[i]);
  if (error != ERROR_SUCCESS)
    std::fprintf(stderr, "vdevice stage: cannot register the plug-in %s: error %ld\n", fileName,
                 static_cast<long>(error));
  return error == ERROR_SUCCESS;
}

// The outside plug-ins the build made, each copied and registered.
bool StageOutsidePlugins(const std::string& binFolder, int folder, const std::string& programFolder) {
  bool staged = true;
  for (const OutsidePlugin& plugin : kOutsidePlugins) {
    const std::string built = binFolder + "/" + kOutsideFolder + "/" + plugin.fileName;
    if (Exists(built))
      staged = CopyFile(built, folder, programFolder, plugin.fileName) &&
               RegisterPlugin(plugin.fileName, plugin.components.data(), plugin.components.size()) && staged;
  }
  return staged;
}

// The installation key the device's installer writes (the call-watching
// service finds the program through it) and the first-start flag.
bool WriteInstallation() {
  HKEY key;
  LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (error == ERROR_SUCCESS) {
    error = SetString(key, u"InstallDir", kProgramFolderDevicePath);
    RegCloseKey(key);
  }
  // A program that never started has written no version yet.
  if (error == ERROR_SUCCESS)
    error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApplicationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (error == ERROR_SUCCESS) {
    if (RegQueryValueExW(key, u"Version", nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      error = SetDword(key, u"FirstTime", 1);
    RegCloseKey(key);
  }
  if (error != ERROR_SUCCESS)
    std::fprintf(stderr, "vdevice stage: cannot write the installation: error %ld\n", static_cast<long>(error));
  return error == ERROR_SUCCESS;
}

}  // namespace

int StageDeliverables(const std::string& binFolder) {
  if (!device::EnsureLayout()) {
    std::fprintf(stderr, "vdevice stage: cannot create the device root %s\n", device::Root().c_str());
    return 1;
  }
  const std::string programFolder = device::FileSystemRoot() + "/" + kProgramFolder;
  platform::HostFd folder(platform::OpenRootFolder(std::string("fs/") + kProgramFolder, true));
  if (!folder.IsOpen()) {
    Report("cannot create", programFolder);
    return 1;
  }
  bool staged = true;
  bool encoderStaged = false;
  bool programStaged = false;
  for (const char* name : kDeliverables) {
    const std::string from = binFolder + "/" + name;
    if (!Exists(from))
      continue;
    bool copied = CopyFile(from, folder.Get(), programFolder, name);
    staged = copied && staged;
    encoderStaged = encoderStaged || (copied && std::strcmp(name, "Sonarix.dll") == 0);
    programStaged = programStaged || (copied && std::strcmp(name, "Vocel.exe") == 0);
  }
  staged = StageOutsidePlugins(binFolder, folder.Get(), programFolder) && staged;
  for (const char* name : kDataFolders) {
    bool isFolder = false;
    const std::string from = binFolder + "/" + name;
    if (Exists(from, &isFolder) && isFolder)
      staged = CopyFolder(from, folder.Get(), programFolder, name) && staged;
  }
  if (encoderStaged)
    staged = RegisterPlugin("Sonarix.dll", kOggComponents, sizeof kOggComponents / sizeof kOggComponents[0]) && staged;
  if (programStaged)
    staged = WriteInstallation() && staged;
  // The device comes with its Bluetooth stack.
  if (programStaged)
    staged = device::SetBluetoothStack(true) && staged;
  return staged ? 0 : 1;
}
