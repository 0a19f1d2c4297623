// The exports of the layer's pseudo-modules.

#include "module/PseudoModules.h"

#include "file/NameCompare.h"
#include "module/ModuleTable.h"

namespace platform {

namespace {

const PseudoModules::Entry kModules[] = {
    {u"coredll.dll", u"\\Windows\\coredll.dll"},
    {u"note_prj.dll", u"\\Windows\\note_prj.dll"},
    {u"aygshell.dll", u"\\Windows\\aygshell.dll"},
    {u"imgdecmp.dll", u"\\Windows\\imgdecmp.dll"},
};

constexpr char16_t kLibraryExtension[] = u".dll";

}  // namespace

PseudoModules& PseudoModules::Instance() {
  static PseudoModules* modules = new PseudoModules;  // lives until exit: modules may ask at any time
  return *modules;
}

const PseudoModules::Entry* PseudoModules::Table(size_t* count) {
  *count = sizeof kModules / sizeof kModules[0];
  return kModules;
}

int PseudoModules::IndexOf(const std::u16string& name) {
  const bool byPath = name.find(u'\\') != std::u16string::npos;
  for (size_t i = 0; i < sizeof kModules / sizeof kModules[0]; ++i) {
    if (byPath ? NamesEqual(name, kModules[i].devicePath)
               : NamesEqual(name, kModules[i].fileName) || NamesEqual(name + kLibraryExtension, kModules[i].fileName))
      return static_cast<int>(i);
  }
  return -1;
}

bool PseudoModules::AddNamed(int module, const char* name, FARPROC address) {
  if (!name || !address)
    return false;
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_exports[module].byName.emplace(name, address).second;
}

bool PseudoModules::AddOrdinal(int module, WORD ordinal, FARPROC address) {
  if (!address)
    return false;
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_exports[module].byOrdinal.emplace(ordinal, address).second;
}

FARPROC PseudoModules::FindNamed(int module, const char* name) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto exports = m_exports.find(module);
  if (exports == m_exports.end())
    return nullptr;
  auto found = exports->second.byName.find(name);
  return found == exports->second.byName.end() ? nullptr : found->second;
}

FARPROC PseudoModules::FindOrdinal(int module, WORD ordinal) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto exports = m_exports.find(module);
  if (exports == m_exports.end())
    return nullptr;
  auto found = exports->second.byOrdinal.find(ordinal);
  return found == exports->second.byOrdinal.end() ? nullptr : found->second;
}

bool RegisterPseudoExport(const char16_t* module, const char* name, WORD ordinal, FARPROC address) {
  int index = PseudoModules::IndexOf(module ? module : u"");
  if (index < 0)
    return false;
  PseudoModules& modules = PseudoModules::Instance();
  return name ? modules.AddNamed(index, name, address) : modules.AddOrdinal(index, ordinal, address);
}

bool RegisterCoreDllExport(const char* name, FARPROC address) {
  return RegisterPseudoExport(u"coredll.dll", name, 0, address);
}

}  // namespace platform
