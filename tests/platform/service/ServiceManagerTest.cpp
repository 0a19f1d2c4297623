// The service manager end to end: registrations under HKLM "Services", the
// library loaded in the manager's process, _Init and _Deinit called once,
// and the registrations it refuses.

#include "platform/ProcessProbe.h"
#include "platform/module/StagedHelper.h"
#include "support/DeviceTool.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <vocel/services.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Registers services in the registry, activates them through the public calls and judges the
// outcome by three things: the returned handle or error, what the test library recorded in the
// registry, and the list of running services. The fixture puts the library in place first; each
// test then registers before it activates. The recorded counts are compared as absolute numbers,
// so a test relies on starting without records or services from another. Refused registrations run
// through one parameterized test, and the last two tests cover stalled connections and activation
// at boot.
const char16_t kLibraryPath[] = u"\\Program Files\\Vocel\\testservice.dll";

// Filled by position in the tests, so the order of the fields matters: {u"testservice.dll",
// u"TSV", 0, 7, 0} means index 0, context 7 and order 0. Register writes each field under the
// value of the same name.
struct Registration {
  const char16_t* dll;
  const char16_t* prefix;
  DWORD index;
  DWORD context;
  DWORD order;
};

// The ASSERT leaves only this function, not the test that called it; a key that could not be made
// then shows up again as a failed activation.
void Register(const char16_t* name, const Registration& registration) {
  HKEY key;
  const std::u16string path = std::u16string(u"Services\\") + name;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The size counts bytes and includes the NUL: "TSV" is (3 + 1) * 2 = 8.
  auto setText = [&](const char16_t* value, const char16_t* text) {
    RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * 2));
  };
  auto setNumber = [&](const char16_t* value, DWORD number) {
    RegSetValueExW(key, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  };
  setText(u"Dll", registration.dll);
  setText(u"Prefix", registration.prefix);
  setNumber(u"Index", registration.index);
  setNumber(u"Context", registration.context);
  setNumber(u"Order", registration.order);
  RegCloseKey(key);
}

// What the test library recorded under HKLM "Test\Service"; 0 when missing.
DWORD Recorded(const char16_t* name) {
  HKEY key;
  DWORD value = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Service", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  // In and out parameter: it has to hold the room in value before the call.
  DWORD size = sizeof value;
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

// One line for each running service: name, device name and library path, with tabs between them.
// No services give an empty text.
std::string Running() {
  std::string lines;
  device::ListServices(&lines);
  return lines;
}

class ServiceManager : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module_tests::StageHelper("testservice.dll", "\\Program Files\\Vocel", "testservice.dll"));
  }
};

TEST_F(ServiceManager, ActivatesOnceInItsHostAndDeregistersThroughDeinit) {
  Register(u"Tester", {u"testservice.dll", u"TSV", 0, 7, 0});
  HANDLE service = ActivateService(u"Tester", 0);
  ASSERT_NE(service, nullptr) << GetLastError();
  EXPECT_EQ(Recorded(u"Inits"), 1u);
  EXPECT_EQ(Recorded(u"Context"), 7u);
  // The library stored the id of the process it was loaded into; were it this one, the manager
  // would have loaded it into its caller.
  EXPECT_NE(Recorded(u"Process"), GetCurrentProcessId()) << "runs in the service host";

  // The name differs only in case from the registered one, so this must find the running service
  // and return the same handle.
  EXPECT_EQ(ActivateService(u"tester", 0), service) << "an active service is not loaded twice";
  EXPECT_EQ(Recorded(u"Inits"), 1u);
  // The device name is prefix, index and a colon: "TSV", 0 and ":" give TSV0:. The cast is there
  // because the parameter is not const; the text is a literal and must not be written to.
  EXPECT_EQ(GetServiceHandle(const_cast<LPWSTR>(u"TSV0:"), nullptr, nullptr), service);
  // The registration gave a bare file name, and the list shows the full path it was resolved to.
  EXPECT_EQ(Running(), "Tester\tTSV0:\t\\Program Files\\Vocel\\testservice.dll\n");
  // The tool is a process of its own, so equal output shows that the list comes from the manager
  // and not from state in this process.
  EXPECT_EQ(testing_support::RunDeviceTool({"services"}).output, Running());

  ASSERT_TRUE(DeregisterService(service));
  EXPECT_EQ(Recorded(u"Deinits"), 1u);
  EXPECT_EQ(Recorded(u"DeinitContext"), 0x5ECu) << "_Deinit gets what _Init answered";
  EXPECT_EQ(GetServiceHandle(const_cast<LPWSTR>(u"TSV0:"), nullptr, nullptr), INVALID_HANDLE_VALUE);
  // The handle is spent after the first call. The error is read right away, before another call
  // can replace it.
  EXPECT_FALSE(DeregisterService(service));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(Running(), "");
}

// Programs may look these calls up at run time instead of linking them; both ways must lead to the
// same functions.
TEST_F(ServiceManager, CoreLibraryExportsTheServiceCallsByName) {
  HMODULE core = LoadLibraryW(u"coredll.dll");
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddressW(core, u"ActivateService")),
            reinterpret_cast<void*>(&ActivateService));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddressW(core, u"GetServiceHandle")),
            reinterpret_cast<void*>(&GetServiceHandle));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddressW(core, u"DeregisterService")),
            reinterpret_cast<void*>(&DeregisterService));
  FreeLibrary(core);
}

TEST_F(ServiceManager, ASecondServiceCannotTakeADeviceNameInUse) {
  Register(u"First", {u"testservice.dll", u"TSV", 0, 1, 0});
  // The same library by its full path and under another service name: only the device name TSV0:
  // collides with the first service.
  Register(u"Second", {kLibraryPath, u"TSV", 0, 2, 0});
  ASSERT_NE(ActivateService(u"First", 0), nullptr);
  EXPECT_EQ(ActivateService(u"Second", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

struct RefusalCase {
  const char* name;
  Registration registration;  // dll null: no registration at all
  DWORD error;
};

// ServiceManager already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ServiceRefusal : public ServiceManager, public testing::WithParamInterface<RefusalCase> {};

TEST_P(ServiceRefusal, LeavesNothingLoaded) {
  // A loadable library lies in the forbidden folder, so that a refusal comes from the place and
  // not from a missing file.
  ASSERT_TRUE(module_tests::StageHelper("testservice.dll", "\\My Documents", "testservice.dll"));
  // Folders below the allowed ones hold a library too.
  ASSERT_TRUE(module_tests::StageHelper("testservice.dll", "\\Program Files\\Vocel\\StartUp", "testservice.dll"));
  ASSERT_TRUE(module_tests::StageHelper("testservice.dll", "\\Windows\\StartUp", "testservice.dll"));
  // This one is in an allowed folder but holds plain text, so it passes the check of the place and
  // fails only when loaded.
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Program Files\\Vocel\\text.dll"), "text"));
  if (GetParam().registration.dll)
    Register(u"Refused", GetParam().registration);
  EXPECT_EQ(ActivateService(u"Refused", 0), nullptr);
  // Read before Recorded and Running, whose own calls could change the last error.
  EXPECT_EQ(GetLastError(), GetParam().error);
  // Holds for InitFails too: an _Init that reports failure must not leave a count behind.
  EXPECT_EQ(Recorded(u"Inits"), 0u);
  EXPECT_EQ(Running(), "");
}

// The path with ".." comes down to \My Documents\testservice.dll, where a copy is staged, so a
// check of the path's beginning alone would let it through. "StartUp/testservice.dll" likewise
// reaches a staged copy, in a subfolder, if only backslashes count as separators. XYZ is a
// well-formed prefix that the library has no entry points for, while "T_V(" is already refused as
// a name. Context 0xBAD makes the library's _Init fail.
INSTANTIATE_TEST_SUITE_P(
    Registrations, ServiceRefusal,
    testing::Values(
        RefusalCase{"NoRegistration", {nullptr, nullptr, 0, 0, 0}, ERROR_FILE_NOT_FOUND},
        RefusalCase{"LibraryOutsideTheProgramFolder", {u"\\My Documents\\testservice.dll", u"TSV", 0, 0, 0},
                    ERROR_ACCESS_DENIED},
        RefusalCase{"PathLeavingTheProgramFolder",
                    {u"\\Program Files\\Vocel\\..\\..\\My Documents\\testservice.dll", u"TSV", 0, 0, 0},
                    ERROR_ACCESS_DENIED},
        RefusalCase{"ForwardSlashIntoASubfolder", {u"StartUp/testservice.dll", u"TSV", 0, 0, 0}, ERROR_ACCESS_DENIED},
        RefusalCase{"WindowsSubfolderBehindAForwardSlash", {u"\\Windows\\StartUp/testservice.dll", u"TSV", 0, 0, 0},
                    ERROR_ACCESS_DENIED},
        RefusalCase{"MissingLibrary", {u"absent.dll", u"TSV", 0, 0, 0}, ERROR_MOD_NOT_FOUND},
        RefusalCase{"NotALibrary", {u"text.dll", u"TSV", 0, 0, 0}, ERROR_BAD_EXE_FORMAT},
        RefusalCase{"NoEntryPoint", {u"testservice.dll", u"XYZ", 0, 0, 0}, ERROR_PROC_NOT_FOUND},
        RefusalCase{"PrefixNotAName", {u"testservice.dll", u"T_V(", 0, 0, 0}, ERROR_INVALID_DATA},
        RefusalCase{"InitFails", {u"testservice.dll", u"TSV", 0, 0xBAD, 0}, ERROR_DLL_INIT_FAILED}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Requesters that connect and say nothing: the requests of others are
// answered at once all the same, also when more of them wait than are read
// at once.
TEST_F(ServiceManager, SilentRequestersHoldUpNobody) {
  Register(u"Tester", {u"testservice.dll", u"TSV", 0, 0, 0});
  HANDLE service = ActivateService(u"Tester", 0);
  ASSERT_NE(service, nullptr);
  std::vector<int> silent;
  for (int i = 0; i < 24; ++i) {
    int connection = platform_tests::ConnectRaw(device::RunFolder() + "/services/manager.sock");
    // A refused connection is left out and not counted as a failure; the check after the loop
    // decides whether enough of them stand open.
    if (connection >= 0)
      silent.push_back(connection);
  }
  ASSERT_GE(silent.size(), 8u);
  // The silent connections stay open throughout, so every round has to get past them.
  for (int round = 0; round < 3; ++round)
    EXPECT_EQ(GetServiceHandle(const_cast<LPWSTR>(u"TSV0:"), nullptr, nullptr), service);
  for (int connection : silent)
    platform_tests::CloseRaw(connection);
}

TEST_F(ServiceManager, BootActivatesTheRegisteredServicesInTheirOrder) {
  Register(u"Late", {u"testservice.dll", u"TSV", 2, 2, 5});
  Register(u"Early", {u"testservice.dll", u"TSV", 1, 1, 1});
  // Order 0 puts this one first, so its missing entry point also shows that one failure does not
  // stop the rest. Late is registered before Early to show that Order decides, not the sequence of
  // registration.
  Register(u"Broken", {u"testservice.dll", u"XYZ", 0, 0, 0});
  EXPECT_EQ(device::BootServices(), 2);
  EXPECT_EQ(Running(),
            "Early\tTSV1:\t\\Program Files\\Vocel\\testservice.dll\n"
            "Late\tTSV2:\t\\Program Files\\Vocel\\testservice.dll\n");
  // The result counts the services running afterwards, not those newly started, so it is 2 again
  // while Inits stays at 2.
  EXPECT_EQ(device::BootServices(), 2) << "a second boot loads nothing twice";
  EXPECT_EQ(Recorded(u"Inits"), 2u);
}

}  // namespace
