// Modules: loading plug-in libraries by name and path, reference counts,
// exports, the platform's own pseudo-modules, the program's module and
// language modules read as data files.

#include "module/ModuleTable.h"
#include "module/ProgramLocation.h"
#include "platform/module/StagedHelper.h"

#include <gtest/gtest.h>
#include <imgdecmp.h>
#include <windows.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include <dlfcn.h>

namespace {

using module_tests::StageHelper;

// The program's folder as a device path. Bare library names are looked up here before the Windows
// folder.
const char kProgramFolder[] = "\\Program Files\\Vocel";

// Takes the length from the call and not from the terminator, so a result of 0 gives an empty
// string. A null module stands for the program itself.
std::u16string ModulePath(HMODULE module) {
  WCHAR path[MAX_PATH];
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  return std::u16string(path, length);
}

bool IsMappedInProcess(const std::string& devicePath) {
  // RTLD_NOLOAD finds a library only if it is already loaded, so asking does not load it. A hit
  // still adds a reference, which dlclose has to give back, or the library would stay mapped after
  // its last FreeLibrary.
  void* handle = dlopen(testing_support::HostPath(devicePath).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

TEST(Module, SameLibraryByAnySpellingSharesOneHandleUntilTheLastFree) {
  ASSERT_TRUE(StageHelper("testplugin.dll", kProgramFolder, "testplugin.dll"));
  // The first of three loads of one file, each of which adds a reference. The GetModuleHandleW
  // calls add none, so exactly three FreeLibrary calls are needed below.
  HMODULE byName = LoadLibraryW(u"testplugin.dll");
  ASSERT_NE(byName, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryW(u"\\PROGRAM FILES\\vocel\\TestPlugin.DLL"), byName);
  EXPECT_EQ(LoadLibraryW(u"testplugin"), byName) << "the extension .dll is implied";
  EXPECT_EQ(GetModuleHandleW(u"TESTPLUGIN.DLL"), byName);
  EXPECT_EQ(GetModuleHandleW(u"\\Program Files\\Vocel\\testplugin.dll"), byName);
  // The path comes back in the spelling the file was staged with, not in that of a later load.
  EXPECT_EQ(ModulePath(byName), u"\\Program Files\\Vocel\\testplugin.dll");

  typedef int (*AddFn)(int, int);
  AddFn add = reinterpret_cast<AddFn>(GetProcAddressW(byName, u"TestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  typedef int (*TwiceFn)(int);
  TwiceFn twice = reinterpret_cast<TwiceFn>(GetProcAddressW(byName, u"?Twice@CTest@@QAAHH@Z"));
  ASSERT_NE(twice, nullptr) << "a decorated name with '@'";
  EXPECT_EQ(twice(21), 42);

  EXPECT_TRUE(FreeLibrary(byName));
  EXPECT_TRUE(FreeLibrary(byName));
  // Two of the three references are gone and the library must still be mapped. The next free takes
  // the count to 0.
  EXPECT_TRUE(IsMappedInProcess("\\Program Files\\Vocel\\testplugin.dll"));
  EXPECT_TRUE(FreeLibrary(byName));
  EXPECT_FALSE(IsMappedInProcess("\\Program Files\\Vocel\\testplugin.dll")) << "the last FreeLibrary unloads";
  EXPECT_EQ(GetModuleHandleW(u"testplugin.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // The handle is stale by now and has to be recognised as such, not followed as a pointer.
  EXPECT_FALSE(FreeLibrary(byName));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Module, BareNameIsLookedUpInTheWindowsFolderAfterTheProgramFolder) {
  // Two different helper libraries are staged under the one name shared.dll, so the handles and
  // paths show which folder won.
  ASSERT_TRUE(StageHelper("bareplugin.dll", "\\Windows", "shared.dll"));
  HMODULE fromWindows = LoadLibraryW(u"shared.dll");
  ASSERT_NE(fromWindows, nullptr) << GetLastError();
  EXPECT_EQ(ModulePath(fromWindows), u"\\Windows\\shared.dll");

  ASSERT_TRUE(StageHelper("testplugin.dll", kProgramFolder, "shared.dll"));
  // A module named shared.dll is already loaded at this point. The bare name must still go through
  // the folders in order and find the new file in the program's folder, not settle for the loaded
  // one.
  HMODULE fromProgramFolder = LoadLibraryW(u"shared.dll");
  ASSERT_NE(fromProgramFolder, nullptr);
  EXPECT_NE(fromProgramFolder, fromWindows);
  EXPECT_EQ(ModulePath(fromProgramFolder), u"\\Program Files\\Vocel\\shared.dll");
  FreeLibrary(fromProgramFolder);
  FreeLibrary(fromWindows);
}

// One row of the failure table: the name to load and the last error expected with the null result.
struct LoadFailure {
  const char* name;
  const char16_t* library;
  DWORD error;
};

// googletest finds this overload by argument type and prints the case's name in its messages.
// Without it, it would dump the struct's bytes.
void PrintTo(const LoadFailure& failure, std::ostream* out) {
  *out << failure.name;
}

class ModuleLoadFailure : public testing::TestWithParam<LoadFailure> {};

TEST_P(ModuleLoadFailure, AnswersNullWithTheLastError) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Program Files\\broken.dll"),
                                             "MZ this is not a library\n"));
  // mkdir fails when the folder exists, so each case relies on starting with a device root that
  // does not have it yet. Both obstacles are made for every case, though a case needs one of them
  // at most.
  ASSERT_EQ(mkdir(testing_support::HostPath("\\Program Files\\folder.dll").c_str(), 0755), 0);
  // Cleared so that an error left over from the setup cannot satisfy the check.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(GetParam().library), nullptr);
  EXPECT_EQ(GetLastError(), GetParam().error);
}

// Anything that is not there as a file counts as not found, and so does a folder. A file that
// exists but cannot be loaded gives ERROR_BAD_EXE_FORMAT, and an empty name is a bad argument
// before any search.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleLoadFailure,
    testing::Values(LoadFailure{"MissingBareName", u"nothere.dll", ERROR_MOD_NOT_FOUND},
                    LoadFailure{"MissingPath", u"\\Program Files\\nothere.dll", ERROR_MOD_NOT_FOUND},
                    LoadFailure{"MissingFolder", u"\\Nowhere\\x.dll", ERROR_MOD_NOT_FOUND},
                    LoadFailure{"AFolder", u"\\Program Files\\folder.dll", ERROR_MOD_NOT_FOUND},
                    LoadFailure{"NotALibrary", u"\\Program Files\\broken.dll", ERROR_BAD_EXE_FORMAT},
                    LoadFailure{"EmptyName", u"", ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.name); });

TEST(Module, ExportsAreFoundOnlyByNameAndOnlyInTheModuleItself) {
  ASSERT_TRUE(StageHelper("testplugin.dll", kProgramFolder, "testplugin.dll"));
  HMODULE plugin = LoadLibraryW(u"testplugin.dll");
  ASSERT_NE(plugin, nullptr);
  // Near misses. The one for malloc matters because dlsym on a library's handle also searches the
  // libraries it depends on, so a bare look-up would find it there.
  struct {
    LPCWSTR name;
    DWORD error;
  } const misses[] = {
      {u"NoSuchExport", ERROR_PROC_NOT_FOUND},
      {u"testadd", ERROR_PROC_NOT_FOUND},  // export names keep their case
      {u"malloc", ERROR_PROC_NOT_FOUND},   // a dependency's, not the library's
      {reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(1)), ERROR_PROC_NOT_FOUND},  // ordinals find nothing
  };
  for (const auto& miss : misses) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(plugin, miss.name), nullptr);
    EXPECT_EQ(GetLastError(), miss.error);
  }
  // A handle value that no load returned. The name is one that the plug-in does export, so the
  // refusal must come from the handle, and the error says so.
  EXPECT_EQ(GetProcAddressW(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x40)), u"TestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  FreeLibrary(plugin);
}

TEST(Module, PluginSharesOnePlatformWithItsHost) {
  ASSERT_TRUE(StageHelper("testplugin.dll", kProgramFolder, "testplugin.dll"));
  HMODULE plugin = LoadLibraryW(u"testplugin.dll");
  ASSERT_NE(plugin, nullptr);
  typedef void (*SetErrorFn)(DWORD);
  SetErrorFn setError = reinterpret_cast<SetErrorFn>(GetProcAddressW(plugin, u"TestSetLastError"));
  ASSERT_NE(setError, nullptr);
  // The plug-in sets the error through its own call and the host reads it back. With a second copy
  // of the platform inside the plug-in, each side would keep a last error of its own.
  setError(4321);
  EXPECT_EQ(GetLastError(), 4321u);
  FreeLibrary(plugin);
}

// Has the signature of FARPROC in this platform, so it can be registered and called without a
// cast. The test recognises it by its 77.
INT_PTR TestCoreExport() {
  return 77;
}

TEST(Module, CoreLibraryIsAlwaysLoadedAndOffersRegisteredExports) {
  HMODULE core = GetModuleHandleW(u"coredll.dll");
  ASSERT_NE(core, nullptr);
  // This and the next load take two references, and two frees match them below. The handle must
  // remain valid even then.
  EXPECT_EQ(LoadLibraryW(u"COREDLL.DLL"), core);
  EXPECT_EQ(LoadLibraryW(u"coredll"), core);
  EXPECT_EQ(ModulePath(core), u"\\Windows\\coredll.dll");

  // Asked for before the registration as well, so that the later success can only come from
  // registering it. Nothing in this test takes the registration back, so the name should be one
  // that no other test uses.
  EXPECT_EQ(GetProcAddressW(core, u"VocelModuleTestExport"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  ASSERT_TRUE(platform::RegisterCoreDllExport("VocelModuleTestExport", &TestCoreExport));
  EXPECT_FALSE(platform::RegisterCoreDllExport("VocelModuleTestExport", &TestCoreExport)) << "names are unique";
  FARPROC found = GetProcAddressW(core, u"VocelModuleTestExport");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found(), 77);

  EXPECT_TRUE(FreeLibrary(core));
  EXPECT_TRUE(FreeLibrary(core));
  EXPECT_EQ(GetModuleHandleW(u"coredll.dll"), core) << "the platform's own library is never unloaded";
}

// One system library: the spelling handed to LoadLibraryW, the path it must report, and an export
// with the function expected behind it.
struct SystemLibraryCase {
  const char* name;
  const char16_t* library;
  const char16_t* devicePath;
  const char16_t* exportName;
  FARPROC expected;
};

class SystemLibrary : public testing::TestWithParam<SystemLibraryCase> {};

// The picture loaders are reached the way the image cache reaches them.
TEST_P(SystemLibrary, IsAPseudoModuleOfferingItsExports) {
  const SystemLibraryCase& c = GetParam();
  HMODULE library = LoadLibraryW(c.library);
  ASSERT_NE(library, nullptr);
  // Looking it up by full path must lead to the same module as loading it by name, with or without
  // the extension.
  EXPECT_EQ(GetModuleHandleW(c.devicePath), library);
  EXPECT_NE(library, GetModuleHandleW(u"coredll.dll"));
  EXPECT_EQ(ModulePath(library), c.devicePath);
  // Compared with the address linked into this program, so the module has to hand out the very
  // same function and not a copy.
  EXPECT_EQ(GetProcAddressW(library, c.exportName), c.expected);
  EXPECT_EQ(GetProcAddressW(library, u"UnregisterFunc1"), nullptr) << "each library has its own exports";
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(GetModuleHandleW(c.devicePath), library) << "never unloaded";
}

// The casts are needed because each function has its own signature while the table holds plain
// FARPROC values. The rows cover a bare name, a name without extension in capitals, and a full
// path.
INSTANTIATE_TEST_SUITE_P(
    Module, SystemLibrary,
    testing::Values(SystemLibraryCase{"ShellByName", u"aygshell.dll", u"\\Windows\\aygshell.dll", u"SHLoadImageFile",
                                      reinterpret_cast<FARPROC>(&SHLoadImageFile)},
                    SystemLibraryCase{"ShellWithoutExtension", u"AYGSHELL", u"\\Windows\\aygshell.dll",
                                      u"SHLoadDIBitmap", reinterpret_cast<FARPROC>(&SHLoadDIBitmap)},
                    SystemLibraryCase{"DecoderByPath", u"\\Windows\\imgdecmp.dll", u"\\Windows\\imgdecmp.dll",
                                      u"DecompressImageIndirect",
                                      reinterpret_cast<FARPROC>(&DecompressImageIndirect)}),
    [](const testing::TestParamInfo<SystemLibraryCase>& info) { return std::string(info.param.name); });

// Puts the number where a pointer to the name would go, so ordinal 7 becomes the address 7. A WORD
// keeps it below 65536, which is how such a value is told from a real string pointer.
LPCWSTR Ordinal(WORD ordinal) {
  return reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(ordinal));
}

// The device's own libraries answer the ordinals programs import them by;
// nothing else does.
TEST(Module, PseudoModulesAnswerTheirOrdinals) {
  struct {
    const char16_t* module;
    WORD ordinal;
    const char16_t* path;
  } const exports[] = {
      {u"Note_prj.dll", 7, u"\\Windows\\note_prj.dll"},
      {u"note_prj", 8, u"\\Windows\\note_prj.dll"},
      {u"aygshell.dll", 2006, u"\\Windows\\aygshell.dll"},
  };
  // Goes through each module's whole life: load, look-up by the same spelling, path, a known and
  // an unknown ordinal, and a free that must not remove it.
  for (const auto& wanted : exports) {
    HMODULE module = LoadLibraryW(wanted.module);
    ASSERT_NE(module, nullptr) << "pseudo-modules are always there";
    EXPECT_EQ(GetModuleHandleW(wanted.module), module);
    EXPECT_EQ(ModulePath(module), wanted.path);
    EXPECT_NE(GetProcAddressW(module, Ordinal(wanted.ordinal)), nullptr);
    // An ordinal that these modules do not offer, so a module that answered any small number with
    // some function would fail here.
    EXPECT_EQ(GetProcAddressW(module, Ordinal(9999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(wanted.module), module) << "never unloaded";
  }
  // The ordinal and the name must lead to the same function, so the two ways of importing it
  // cannot drift apart.
  EXPECT_EQ(GetProcAddressW(GetModuleHandleW(u"note_prj.dll"), Ordinal(7)),
            reinterpret_cast<FARPROC>(GetProcAddressW(GetModuleHandleW(u"note_prj.dll"), u"FindFirstFlashCard")));
  EXPECT_EQ(GetProcAddressW(GetModuleHandleW(u"coredll.dll"), Ordinal(7)), nullptr) << "ordinals are per module";
}

TEST(Module, ProgramOutsideTheDeviceAnswersAPathInItsProgramFolder) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  // The reported path is made of the device's program folder and the file name of the running
  // program. Null and the program's own handle give the same answer.
  EXPECT_EQ(ModulePath(nullptr), u"\\Program Files\\Vocel\\platform_tests");
  EXPECT_EQ(ModulePath(program), u"\\Program Files\\Vocel\\platform_tests");

  // The folder ends in a backslash and the expected path has just one before the file name, so the
  // two are joined without doubling it. The change shows at once, so the path is not cached from
  // the calls above.
  setenv("VOCEL_PROGRAM_FOLDER", "\\My Documents\\Tools\\", 1);
  EXPECT_EQ(ModulePath(nullptr), u"\\My Documents\\Tools\\platform_tests");
  // The variable belongs to the whole process. Left in place, it would change the path that the
  // next check and later tests see.
  unsetenv("VOCEL_PROGRAM_FOLDER");

  // A path handed over for another program is not taken.
  setenv("VOCEL_PROGRAM_PATH", "\\Program Files\\Other\\Vocel.exe", 1);
  // The variable names Vocel.exe while the running program is platform_tests. The names do not
  // match, so the usual path is answered.
  EXPECT_EQ(ModulePath(nullptr), u"\\Program Files\\Vocel\\platform_tests");
  unsetenv("VOCEL_PROGRAM_PATH");
}

// A program started through its starter lies beside it under the starter's
// name and a suffix, and answers the starter's file as its own.
TEST(Module, ProgramBehindAStarterAnswersTheStartersFile) {
  // Only a final .main is removed, and only when something of the file name remains.
  // Vocel.exe.main becomes Vocel.exe, Vocel.exe.mains stays, and a folder ending in .main is left
  // alone.
  const struct {
    const char* executable;
    const char* startedAs;
  } cases[] = {
      {"/d/fs/Program Files/Vocel/Vocel.exe.main", "/d/fs/Program Files/Vocel/Vocel.exe"},
      {"/d/fs/Program Files/Vocel/Vocel.exe", "/d/fs/Program Files/Vocel/Vocel.exe"},
      {"/d/fs/Program Files/Vocel/Vocel.exe.mains", "/d/fs/Program Files/Vocel/Vocel.exe.mains"},
      {"/d/fs/Program Files/Vocel.main/.main", "/d/fs/Program Files/Vocel.main/.main"},  // no name but the suffix
      {".main", ".main"},
  };
  for (const auto& row : cases)
    EXPECT_EQ(platform::StartedProgramFile(row.executable), row.startedAs) << row.executable;
}

TEST(Module, ShortBufferGetsTheCutPathAndInsufficientBuffer) {
  WCHAR path[5];
  SetLastError(0);
  // The buffer of 5 holds four characters and the terminator, yet the result is the buffer size 5,
  // not 4. A caller tells a cut path from a full one by this and the last error.
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 5), 5u);
  // Built from the terminator, so it also shows that the cut path is terminated.
  EXPECT_EQ(std::u16string(path), u"\\Pro");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // With no room even for a terminator, the result is 0.
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 0), 0u);
}

TEST(Module, DataFileModuleAnswersTheWholeFile) {
  // The length is given because the data contains a zero byte: 3 letters, the zero, 2 control
  // bytes and 8 more characters make 14. Without it the string would end after MUI.
  const std::string bytes("MUI\0\x01\x02 strings", 14);
  module_tests::MakeDeviceFolder("\\Program Files\\Vocel\\Lang");
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Program Files\\Vocel\\Lang\\Vocel.0407.mui"),
                                             bytes));
  // The spelling differs from the file's in both name and extension, so the look-up has to ignore
  // case here too.
  HMODULE language =
      LoadLibraryExW(u"\\Program Files\\Vocel\\Lang\\vocel.0407.MUI", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(language, nullptr) << GetLastError();
  EXPECT_EQ(LoadLibraryExW(u"Lang\\Vocel.0407.mui", nullptr, LOAD_LIBRARY_AS_DATAFILE), language)
      << "a relative name is found in the program's folder";

  const unsigned char* data = nullptr;
  size_t size = 0;
  uint64_t mapping = 0;
  ASSERT_TRUE(ModuleResourceBytes(language, &data, &size, &mapping));
  // The size must cover the bytes after the zero as well, which a reading as C text would lose.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), bytes);
  EXPECT_NE(mapping, 0u);
  // The path gives the name as it is on disk, not as it was asked for.
  EXPECT_EQ(ModulePath(language), u"\\Program Files\\Vocel\\Lang\\Vocel.0407.mui");
  // A data file has no exports, so a look-up in it gives null although the handle is valid.
  EXPECT_EQ(GetProcAddressW(language, u"TestAdd"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"Vocel.0407.mui"), nullptr) << "data files are not code modules";
  // Two loads gave the one handle, so two frees succeed and the third finds it closed.
  EXPECT_TRUE(FreeLibrary(language));
  EXPECT_TRUE(FreeLibrary(language));
  EXPECT_FALSE(FreeLibrary(language));

  EXPECT_EQ(LoadLibraryExW(u"Lang\\Vocel.0409.mui", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(Module, CodeModuleAnswersTheResourceBlobItDefines) {
  // One plug-in that defines a resource blob and one that does not, so both answers are seen for
  // real code modules.
  ASSERT_TRUE(StageHelper("testplugin.dll", kProgramFolder, "testplugin.dll"));
  ASSERT_TRUE(StageHelper("bareplugin.dll", kProgramFolder, "bareplugin.dll"));
  HMODULE withResources = LoadLibraryW(u"testplugin.dll");
  HMODULE without = LoadLibraryW(u"bareplugin.dll");
  ASSERT_NE(withResources, nullptr);
  ASSERT_NE(without, nullptr);

  const unsigned char* data = nullptr;
  size_t size = 0;
  uint64_t mapping = 0;
  ASSERT_TRUE(ModuleResourceBytes(withResources, &data, &size, &mapping));
  // Four letters, a zero byte and three more bytes make 8. The explicit length keeps the part
  // after the zero in the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), std::string("TEST\0\1\2\3", 8));
  uint64_t programMapping = 0;
  // Null stands for the program, which has a resource blob of its own. The call overwrites data
  // and size, so the plug-in's bytes had to be compared before it.
  ASSERT_TRUE(ModuleResourceBytes(nullptr, &data, &size, &programMapping));
  EXPECT_NE(programMapping, mapping) << "each loading has a mapping of its own";
  // A code module without a blob, a pseudo-module and a handle that was never given out all have
  // to answer false.
  EXPECT_FALSE(ModuleResourceBytes(without, &data, &size, &mapping));
  EXPECT_FALSE(ModuleResourceBytes(GetModuleHandleW(u"coredll.dll"), &data, &size, &mapping));
  EXPECT_FALSE(
      ModuleResourceBytes(reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x40)), &data, &size, &mapping));
  FreeLibrary(withResources);
  FreeLibrary(without);
}

// A folder on the way swapped for a link to code outside the root, again
// and again while the library is loaded: what is loaded is always the file
// that the look-up found in the root, never the one outside.
TEST(Module, AFolderSwappedForALinkNeverLoadsCodeFromOutside) {
  ASSERT_TRUE(StageHelper("testplugin.dll", "\\Program Files\\Vocel\\Plug", "probe.dll"));
  // A different library under the same file name outside the device root. It is recognised by its
  // export TSV_Init, so a wrong load can be told from a right one.
  module_tests::OutsideHelper outside("testservice.dll", "probe.dll");
  ASSERT_TRUE(outside.Made());
  unsigned loaded = 0;
  unsigned fromOutside = 0;
  {
    // The inner block ends the swapper's life before the final counts are judged and before
    // outside goes away.
    module_tests::FolderSwapper swapper(testing_support::HostPath("\\Program Files\\Vocel\\Plug"), outside.Folder());
    for (int round = 0; round < 3000; ++round) {
      HMODULE module = LoadLibraryW(u"\\Program Files\\Vocel\\Plug\\probe.dll");
      // A load may come upon the path in the middle of a swap and find nothing. That is allowed,
      // so the round is skipped and not counted.
      if (!module)
        continue;
      ++loaded;
      // The comparison adds 1 for a module that has the outside library's export and 0 otherwise.
      fromOutside += GetProcAddressW(module, u"TSV_Init") != nullptr;
      // Freed in every round. A module that stayed loaded could answer the next load without the
      // file being opened again, and the race would not be tried.
      FreeLibrary(module);
    }
    // Together with the check on loaded below, this makes sure that swaps and successful loads
    // both took place. Without them, a count of 0 from outside would prove nothing.
    EXPECT_GT(swapper.Swaps(), 0u);
  }
  EXPECT_GT(loaded, 0u) << "the swaps left no time to load";
  EXPECT_EQ(fromOutside, 0u) << "of " << loaded << " loads";
}

}  // namespace
