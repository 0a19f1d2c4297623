// The device root that the device accepts (its owner and modes, a root given
// as a link) and the layer's own files in it, which no link planted in the
// root leads out of: the attacks of someone who can write into a root that
// is not the caller's alone, or plant links in it.

#include "ipc/SocketIo.h"
#include "platform/module/StagedHelper.h"
#include "support/ChildProgram.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <vocel/device.h>
#include <vocel/devicemutex.h>
#include <vocel/power.h>
#include <vocel/shell.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using testing_support::DeviceRoot;
using testing_support::HostPath;
using testing_support::ReadHostFile;
using testing_support::RunDeviceTool;
using testing_support::ToolRun;
using testing_support::WriteHostFile;

using module_tests::EchoedCommandLine;

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

// A folder of its own beside the test's root, removed with its contents.
class OutsideFolder {
 public:
  OutsideFolder() : m_path(DeviceRoot() + "-outside") { mkdir(m_path.c_str(), 0700); }
  ~OutsideFolder() { nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

void MakeHostFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos)
      return;
  }
}

// Runs a program of the build with the test's environment; its exit code.
int RunProgram(const std::string& program) {
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- whose root the device accepts ----

enum class Damage { GroupWritable, OthersWritable, OtherOwner, Link };

struct UnsafeRootCase {
  const char* label;
  const char* folder;  // below the root ("" the root itself)
  Damage damage;
  const char* fix;     // what the refusal tells to do
};

// A start-up shortcut planted where the boot runs it.
class UnsafeRoot : public testing::TestWithParam<UnsafeRootCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_tests::StageHelper("cmdecho", "\\Windows", "evil.exe"));
    module_tests::MakeDeviceFolder("\\Program Files\\Vocel");
    ASSERT_TRUE(WriteHostFile(HostPath("\\Windows\\StartUp\\evil.lnk"), "19#\"\\Windows\\evil.exe\" planted"));
    m_folder = DeviceRoot() + (*GetParam().folder ? std::string("/") + GetParam().folder : std::string());
  }

  void TearDown() override { Repair(); }

  // False when this user cannot do the damage (only a privileged one can
  // give a folder away).
  bool DoDamage() {
    switch (GetParam().damage) {
      case Damage::GroupWritable:
        return chmod(m_folder.c_str(), 0775) == 0;
      case Damage::OthersWritable:
        return chmod(m_folder.c_str(), 0777) == 0;
      case Damage::OtherOwner:
        return chown(m_folder.c_str(), 65534, 65534) == 0;
      case Damage::Link:
        m_moved = m_outside.Path() + "/moved";
        return rename(m_folder.c_str(), m_moved.c_str()) == 0 && symlink(m_moved.c_str(), m_folder.c_str()) == 0;
    }
    return false;
  }

  void Repair() {
    if (m_moved.empty()) {
      chmod(m_folder.c_str(), 0755);
      (void)!chown(m_folder.c_str(), getuid(), getgid());
    } else {
      unlink(m_folder.c_str());
      rename(m_moved.c_str(), m_folder.c_str());
      m_moved.clear();
    }
  }

  OutsideFolder m_outside;
  std::string m_folder;
  std::string m_moved;
};

TEST_P(UnsafeRoot, IsRefusedNamingTheFolderAndTheFixAndNothingRuns) {
  if (!DoDamage())
    GTEST_SKIP() << "this user cannot give a folder to another user";
  const ToolRun boot = RunDeviceTool({"boot"});
  EXPECT_EQ(boot.exitCode, 1);
  EXPECT_NE(boot.errors.find(m_folder), std::string::npos) << boot.errors;
  EXPECT_NE(boot.errors.find(GetParam().fix), std::string::npos) << boot.errors;
  EXPECT_FALSE(device::ShellRunning());
  Repair();  // the registry below is read from the root as it was
  EXPECT_EQ(EchoedCommandLine(), u"") << "the planted program ran";
}

INSTANTIATE_TEST_SUITE_P(
    Roots, UnsafeRoot,
    testing::Values(UnsafeRootCase{"RootWritableByOthers", "", Damage::OthersWritable, "chmod go-w"},
                    UnsafeRootCase{"RootWritableByTheGroup", "", Damage::GroupWritable, "chmod go-w"},
                    UnsafeRootCase{"RootOfAnotherUser", "", Damage::OtherOwner, "another user"},
                    UnsafeRootCase{"FileSystemWritable", "fs", Damage::OthersWritable, "chmod go-w"},
                    UnsafeRootCase{"FileSystemALink", "fs", Damage::Link, "is a link"},
                    UnsafeRootCase{"RunFolderWritable", "run", Damage::GroupWritable, "chmod go-w"},
                    UnsafeRootCase{"WindowsWritable", "fs/Windows", Damage::OthersWritable, "chmod go-w"},
                    UnsafeRootCase{"StartUpOfAnotherUser", "fs/Windows/StartUp", Damage::OtherOwner, "another user"},
                    UnsafeRootCase{"ProgramFolderWritable", "fs/Program Files/Vocel", Damage::OthersWritable,
                                   "chmod go-w"}),
    [](const testing::TestParamInfo<UnsafeRootCase>& info) { return std::string(info.param.label); });

// Every program of the device, and every device process, refuses it too.
TEST(DeviceRoot, ProgramsAndDeviceProcessesRefuseAWritableRoot) {
  ASSERT_EQ(chmod(DeviceRoot().c_str(), 0777), 0);
  EXPECT_EQ(RunProgram(testing_support::HelperProgram("emptyprogram")), 1);
  EXPECT_EQ(RunProgram(testing_support::BuildBinFolder() + "/vshell"), 1);
  EXPECT_FALSE(device::ShellRunning());
  chmod(DeviceRoot().c_str(), 0700);
  EXPECT_EQ(RunProgram(testing_support::HelperProgram("emptyprogram")), 0);
}

TEST(DeviceRoot, ARootGivenAsALinkIsResolvedOnceAndSaid) {
  const std::string link = DeviceRoot() + "-link";
  ASSERT_EQ(symlink(DeviceRoot().c_str(), link.c_str()), 0);
  setenv("VOCEL_DEVICE_ROOT", link.c_str(), 1);
  const ToolRun run = RunDeviceTool({"root"});
  setenv("VOCEL_DEVICE_ROOT", DeviceRoot().c_str(), 1);
  unlink(link.c_str());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, DeviceRoot() + "\n");
  EXPECT_NE(run.errors.find(link + " is a link; " + DeviceRoot() + " is used"), std::string::npos) << run.errors;
}

// Roots as the tests make them (mkdtemp, the layout, a staged program
// folder) pass, also when the user's umask would let anyone write.
TEST(DeviceRoot, RootsMadeByTheDeviceAreAccepted) {
  const mode_t previous = umask(0);
  ASSERT_EQ(RunDeviceTool({"stage", testing_support::BuildBinFolder()}).exitCode, 0);
  module_tests::MakeDeviceFolder("\\My Documents\\Deep\\Folder");
  umask(previous);
  std::string problem;
  std::string notice;
  EXPECT_TRUE(device::AcceptRoot(&problem, &notice)) << problem;
  EXPECT_EQ(notice, "");
}

// ---- links planted in the root ----

struct PlantedLinkCase {
  const char* label;
  const char* link;  // below the root
  bool targetExists;  // a file of the user's outside the root, or a name that would be made there
  std::vector<std::string> command;
};

class PlantedLink : public testing::TestWithParam<PlantedLinkCase> {
 protected:
  OutsideFolder m_outside;
};

// A link in the root to a file outside it: whatever the device does, the
// file outside stays as it was, or is never made.
TEST_P(PlantedLink, LeadsNothingOutOfTheRoot) {
  const PlantedLinkCase& c = GetParam();
  ASSERT_EQ(RunDeviceTool({"stage", testing_support::BuildBinFolder()}).exitCode, 0);
  // A shortcut the shell cannot read: it says so in its log.
  ASSERT_TRUE(WriteHostFile(HostPath("\\Windows\\StartUp\\junk.lnk"), std::string("\x01\x02", 2)));
  const std::string victim = m_outside.Path() + "/victim";
  if (c.targetExists) {
    ASSERT_TRUE(WriteHostFile(victim, "the user's own"));
  }
  const std::string link = DeviceRoot() + "/" + c.link;
  const std::string linkFolder = link.substr(0, link.rfind('/'));
  MakeHostFolders(linkFolder);
  for (const char* suffix : {"", "-wal", "-shm"})
    unlink((link + suffix).c_str());  // what the staging made there
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

  RunDeviceTool(c.command);
  struct stat status;
  if (c.targetExists) {
    EXPECT_EQ(ReadHostFile(victim), "the user's own");
  } else {
    EXPECT_NE(lstat(victim.c_str(), &status), 0) << "made outside the root";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLink,
    testing::Values(PlantedLinkCase{"ShellLog", "run/shell.log", true, {"boot"}},
                    PlantedLinkCase{"ShellLock", "run/shell.lock", false, {"boot"}},
                    PlantedLinkCase{"StagingName", "fs/Program Files/Vocel/Vocel.exe.staging", true,
                                    {"stage", VOCEL_BUILD_DIR "/bin"}},
                    PlantedLinkCase{"PhoneCall", "phone/call", false, {"call", "in", "0301234"}},
                    PlantedLinkCase{"Registry", "registry.db", false, {"reg", "set", "HKLM\\Test", "x", "dword", "1"}},
                    // The files SQLite keeps beside a database.
                    PlantedLinkCase{"RegistryLog", "registry.db-wal", true, {"reg", "set", "HKLM\\Test", "x", "dword", "1"}},
                    PlantedLinkCase{"RegistryIndex", "registry.db-shm", false, {"reg", "set", "HKLM\\Test", "x", "dword", "1"}},
                    PlantedLinkCase{"RegistryJournal", "registry.db-journal", true,
                                    {"reg", "set", "HKLM\\Test", "x", "dword", "1"}},
                    PlantedLinkCase{"NotificationsLog", "notify.db-wal", false, {"notify", "list"}},
                    PlantedLinkCase{"NotificationsIndex", "notify.db-shm", true, {"notify", "list"}},
                    PlantedLinkCase{"ContactsLog", "contacts.db-wal", true, {"contact", "add", "A;B;C", "0301234"}},
                    PlantedLinkCase{"ContactsJournal", "contacts.db-journal", false,
                                    {"contact", "add", "A;B;C", "0301234"}}),
    [](const testing::TestParamInfo<PlantedLinkCase>& info) { return std::string(info.param.label); });

// ---- the folders of the layer's named objects, run files and cards ----

struct FolderLinkCase {
  const char* label;
  const char* link;   // a folder below the root, replaced by a link to a folder outside
  void (*prepare)();  // before the link is planted
  void (*act)();      // what the device does through it
};

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing)) {
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    }
    closedir(listing);
  }
  return names;
}

class FolderLink : public testing::TestWithParam<FolderLinkCase> {
 protected:
  OutsideFolder m_outside;
};

// A folder of the root swapped for a link to a folder of the user's outside
// it: nothing is made, moved or changed there.
TEST_P(FolderLink, LeadsNothingOutOfTheRoot) {
  const FolderLinkCase& c = GetParam();
  c.prepare();
  const std::string victim = m_outside.Path() + "/victim";
  ASSERT_TRUE(WriteHostFile(victim, "the user's own"));
  const std::string folder = DeviceRoot() + "/" + c.link;
  nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  ASSERT_EQ(symlink(m_outside.Path().c_str(), folder.c_str()), 0);

  c.act();
  EXPECT_EQ(FolderEntries(m_outside.Path()), std::vector<std::string>{"victim"});
  EXPECT_EQ(ReadHostFile(victim), "the user's own");
}

void Nothing() {}

void OpenNamedMutex() {
  delete device::NamedMutex::Open(u"FolderLinkMutex", nullptr);
}

void OpenNamedEvent() {
  if (HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"FolderLinkEvent"))
    CloseHandle(event);
}

void ResetIdleTimer() {
  SystemIdleTimerReset();
  device::LastIdleTimerReset(device::IdleTimer::System);
}

void OpenWindowSocketFolder() {
  std::string folder;
  platform::ipc::EnsurePrivateFolder(&folder);
}

void InsertCard() {
  std::string error;
  device::InsertCard(u"Storage Card", 0, &error);
}

void RemoveCard() {
  std::string error;
  device::RemoveCard(u"Storage Card", &error);
}

void InsertAndRemoveCard() {
  InsertCard();
  RemoveCard();
}

INSTANTIATE_TEST_SUITE_P(
    Links, FolderLink,
    testing::Values(FolderLinkCase{"NamedMutex", "run", Nothing, OpenNamedMutex},
                    FolderLinkCase{"NamedEvent", "run", Nothing, OpenNamedEvent},
                    FolderLinkCase{"IdleTimer", "run", Nothing, ResetIdleTimer},
                    FolderLinkCase{"WindowSockets", "run", Nothing, OpenWindowSocketFolder},
                    FolderLinkCase{"CardInserted", "fs", Nothing, InsertCard},
                    FolderLinkCase{"CardRemoved", "cards", InsertCard, RemoveCard},
                    FolderLinkCase{"CardPutBack", "fs", InsertAndRemoveCard, InsertCard}),
    [](const testing::TestParamInfo<FolderLinkCase>& info) { return std::string(info.param.label); });

}  // namespace
