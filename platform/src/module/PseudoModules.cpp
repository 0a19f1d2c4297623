// The exports of the layer's pseudo-modules.

#include "module/PseudoModules.h"

#include "file/NameCompare.h"
#include "file/PathSeparators.h"
#include "module/ModuleTable.h"
#include "shell/shell_private.h"

#include <aygshell.h>
#include <bthutil.h>
#include <projects.h>
#include <winsock.h>

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Answers lookups of module names and exports for the libraries that the layer provides itself. A
// name is first turned into a table index, and that index then selects among the exports, by exact
// name or by ordinal. These enumerators are the indexes, so their order must match the rows of
// kModules. The built-in exports are constant and need no lock; only names added to the core
// library while running live in a map behind a mutex, and they are looked up last.
enum ModuleIndex { kCoreLibrary, kNoteProject, kShellLibrary, kImageDecoder, kSocketLibrary, kBluetoothUtility };

// Row order is part of the contract: the position found by IndexOf is compared with
// Export::module, so a new row needs its enumerator at the same place.
const PseudoModules::Entry kModules[] = {
    {u"coredll.dll", u"\\Windows\\coredll.dll"},
    {u"note_prj.dll", u"\\Windows\\note_prj.dll"},
    {u"aygshell.dll", u"\\Windows\\aygshell.dll"},
    {u"imgdecmp.dll", u"\\Windows\\imgdecmp.dll"},
    {u"ws2.dll", u"\\Windows\\ws2.dll"},
    {u"bthutil.dll", u"\\Windows\\bthutil.dll"},
};

constexpr char16_t kLibraryExtension[] = u".dll";

// One exported function. An entry can be reachable by name, by ordinal or by both, and the unused
// key holds null or 0, which the lookups must skip.
struct Export {
  ModuleIndex module;
  const char* name;  // null: reached by ordinal only
  WORD ordinal;      // 0: reached by name only
  // The cast to FARPROC drops the signature, so a caller has to cast back to the function's real
  // type before calling it.
  FARPROC address;
};

// Constant data the loader places: nothing runs for it when a process starts.
const Export kExports[] = {
    {kCoreLibrary, "SystemIdleTimerReset", 0, reinterpret_cast<FARPROC>(&SystemIdleTimerReset)},
    {kCoreLibrary, "UnregisterFunc1", 0, reinterpret_cast<FARPROC>(&shell::UnregisterFunc1)},
    {kCoreLibrary, "ActivateService", 0, reinterpret_cast<FARPROC>(&ActivateService)},
    {kCoreLibrary, "GetServiceHandle", 0, reinterpret_cast<FARPROC>(&GetServiceHandle)},
    {kCoreLibrary, "DeregisterService", 0, reinterpret_cast<FARPROC>(&DeregisterService)},
    {kCoreLibrary, "SetSystemPowerState", 0, reinterpret_cast<FARPROC>(&SetSystemPowerState)},
    {kNoteProject, "FindFirstFlashCard", NOTE_PRJ_ORDINAL_FIND_FIRST_CARD,
     reinterpret_cast<FARPROC>(&FindFirstFlashCard)},
    {kNoteProject, "FindNextFlashCard", NOTE_PRJ_ORDINAL_FIND_NEXT_CARD, reinterpret_cast<FARPROC>(&FindNextFlashCard)},
    {kShellLibrary, nullptr, AYGSHELL_ORDINAL_IDLE_TIMER_RESET, reinterpret_cast<FARPROC>(&SHIdleTimerReset)},
    {kShellLibrary, "SHLoadImageFile", 0, reinterpret_cast<FARPROC>(&SHLoadImageFile)},
    {kShellLibrary, "SHLoadDIBitmap", 0, reinterpret_cast<FARPROC>(&SHLoadDIBitmap)},
    {kImageDecoder, "DecompressImageIndirect", 0, reinterpret_cast<FARPROC>(&DecompressImageIndirect)},
    {kSocketLibrary, "WSAStartup", 0, reinterpret_cast<FARPROC>(&WSAStartup)},
    {kSocketLibrary, "WSACleanup", 0, reinterpret_cast<FARPROC>(&WSACleanup)},
    {kSocketLibrary, "WSALookupServiceBeginW", 0, reinterpret_cast<FARPROC>(&WSALookupServiceBeginW)},
    {kSocketLibrary, "WSALookupServiceNextW", 0, reinterpret_cast<FARPROC>(&WSALookupServiceNextW)},
    {kSocketLibrary, "WSALookupServiceEnd", 0, reinterpret_cast<FARPROC>(&WSALookupServiceEnd)},
    {kBluetoothUtility, "BthGetMode", 0, reinterpret_cast<FARPROC>(&BthGetMode)},
    {kBluetoothUtility, "BthSetMode", 0, reinterpret_cast<FARPROC>(&BthSetMode)},
};

FARPROC FindOwnNamed(int module, const char* name) {
  for (const Export& entry : kExports) {
    // Entries reached by ordinal only have a null name, which strcmp must not be given. The
    // comparison is exact, so case matters here, unlike in module names.
    if (entry.module == module && entry.name && std::strcmp(entry.name, name) == 0)
      return entry.address;
  }
  return nullptr;
}

// The core library's exports added while running (tests add their own).
class AddedExports {
 public:
  static AddedExports& Instance() {
    static AddedExports* added = new AddedExports;  // lives until exit: modules may ask at any time
    return *added;
  }

  bool Add(const char* name, FARPROC address) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // emplace leaves an existing entry alone and reports false in second, so the first address
    // registered under a name stays. The key is a std::string copy, so the caller's buffer need
    // not outlive the call.
    return m_byName.emplace(name, address).second;
  }

  FARPROC Find(const char* name) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
  }

 private:
  // Guards m_byName, since one thread may add an export while another looks one up.
  std::mutex m_mutex;
  std::unordered_map<std::string, FARPROC> m_byName;
};

}  // namespace

const PseudoModules::Entry* PseudoModules::Table(size_t* count) {
  *count = sizeof kModules / sizeof kModules[0];
  return kModules;
}

int PseudoModules::IndexOf(const std::u16string& given) {
  const std::u16string name = WithBackslashes(given);
  const bool byPath = HasPathSeparator(name);
  // A bare "coredll" matches through the added extension, and "coredll.dll" matches as given. A
  // path gets no extension, so "\Windows\coredll" is not found.
  const std::u16string withExtension = byPath ? std::u16string() : name + kLibraryExtension;
  for (size_t i = 0; i < sizeof kModules / sizeof kModules[0]; ++i) {
    if (byPath ? NamesEqual(name, kModules[i].devicePath)
               : NamesEqual(name, kModules[i].fileName) || NamesEqual(withExtension, kModules[i].fileName))
      return static_cast<int>(i);
  }
  return -1;
}

FARPROC PseudoModules::FindNamed(int module, const char* name) {
  // The constant table comes first, so an added export can never replace a built-in one.
  if (FARPROC own = FindOwnNamed(module, name))
    return own;
  return module == kCoreLibrary ? AddedExports::Instance().Find(name) : nullptr;
}

FARPROC PseudoModules::FindOrdinal(int module, WORD ordinal) {
  for (const Export& entry : kExports) {
    // Without the test for 0, asking for ordinal 0 of the core library would return its first
    // name-only entry, SystemIdleTimerReset.
    if (entry.module == module && entry.ordinal != 0 && entry.ordinal == ordinal)
      return entry.address;
  }
  return nullptr;
}

bool PseudoModules::AddCoreExport(const char* name, FARPROC address) {
  // A name in the constant table is refused because FindNamed would never reach the added address.
  // A null address is refused since it would look the same as a missing export.
  if (!name || !address || FindOwnNamed(kCoreLibrary, name))
    return false;
  return AddedExports::Instance().Add(name, address);
}

bool RegisterCoreDllExport(const char* name, FARPROC address) {
  return PseudoModules::AddCoreExport(name, address);
}

}  // namespace platform
