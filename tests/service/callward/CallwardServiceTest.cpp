// The service library as the service manager loads it: after CWD_Init it
// watches the device's phone line and starts the program (a stand-in that
// records its command lines) with the call options, naming the caller from
// the contacts.

#include "ProgramStarts.h"
#include "platform/module/StagedHelper.h"
#include "service/callward/CallWatcher.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <tapi.h>
#include <vocel/contacts.h>
#include <vocel/phone.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

const char kProgramFolder[] = "\\Program Files\\Vocel";
const std::u16string kCallStart = u"-callstart";
const std::u16string kCallStop = u"-callstop";

typedef DWORD_PTR (*InitFunction)(DWORD_PTR context);
typedef BOOL (*DeinitFunction)(DWORD_PTR context);
typedef BOOL (*IOControlFunction)(DWORD_PTR, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD);
typedef DWORD_PTR (*OpenFunction)(DWORD_PTR, DWORD, DWORD);

// Builds the expected first command line of a call; the quotes are there even when the caller is
// empty.
std::u16string Prepare(const std::u16string& caller) {
  return u"-callprepare \"" + caller + u"\"";
}

// Copies a built file from the host into the device's program folder. An empty read counts as
// failure, so a missing build stops SetUp instead of staging an empty library.
bool StageBuilt(const std::string& builtPath, const std::string& name) {
  module_tests::MakeDeviceFolder(kProgramFolder);
  std::string target = testing_support::HostPath(kProgramFolder) + "/" + name;
  std::string bytes = testing_support::ReadHostFile(builtPath);
  return !bytes.empty() && testing_support::WriteHostFile(target, bytes) && chmod(target.c_str(), 0755) == 0;
}

// Points the installation key at a folder. A failed ASSERT here leaves only this helper, not the
// calling test.
void SetInstallDir(const char16_t* folder) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Tarvo Vocello", 0, nullptr, 0, 0, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminator: \Windows has 8 characters, so (8 + 1) * 2 =
  // 18 bytes are stored.
  DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(folder) + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueExW(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), bytes),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void AddContact(const device::Contact& contact) {
  std::string failure;
  ASSERT_TRUE(device::AddContact(contact, &failure)) << failure;
}

// Lets a test check a network step in one line. failure is taken by reference, so the text the
// call writes while the first argument is evaluated is there to print, whichever argument is
// evaluated first.
void Network(bool done, const std::string& failure) {
  ASSERT_TRUE(done) << failure;
}

class CallwardService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StageBuilt(testing_support::BuildBinFolder() + "/Callward.dll", "Callward.dll"));
    ASSERT_TRUE(module_tests::StageHelper("fakevocel", kProgramFolder, "Vocel.exe"));
    SetInstallDir(u"\\Program Files\\Vocel");
    // Auto-reset: a satisfied wait consumes the signal, so it has to be opened before the first
    // start can happen.
    m_started = CreateEventW(nullptr, FALSE, FALSE, u"FakeVocel started");
    m_quit = CreateEventW(nullptr, TRUE, FALSE, u"FakeVocel quit");
    ASSERT_NE(m_started, nullptr);
    m_library = LoadLibraryW(u"\\Program Files\\Vocel\\Callward.dll");
    ASSERT_NE(m_library, nullptr);
    m_init = reinterpret_cast<InitFunction>(GetProcAddressW(m_library, u"CWD_Init"));
    m_deinit = reinterpret_cast<DeinitFunction>(GetProcAddressW(m_library, u"CWD_Deinit"));
    ASSERT_NE(m_init, nullptr);
    ASSERT_NE(m_deinit, nullptr);
  }

  // Runs after failed tests too. The service has to stop before FreeLibrary, or its callbacks
  // could run in code that is no longer loaded.
  void TearDown() override {
    if (m_initialised)
      m_deinit(1);
    SetEvent(m_quit);  // stand-ins that stayed idle end
    if (m_library)
      FreeLibrary(m_library);
    CloseHandle(m_started);
    CloseHandle(m_quit);
  }

  // Remembers the latest result, which tells TearDown whether a Deinit is still owed. Tests may
  // call it again after a failure or while the service is already watching.
  bool Init() {
    m_initialised = m_init(0) != 0;
    return m_initialised;
  }

  // Clears the flag so that TearDown does not deinitialise a second time. The entry point is
  // expected to return FALSE even when it has stopped the service.
  void Deinit() {
    EXPECT_EQ(m_deinit(1), FALSE);
    m_initialised = false;
  }

  std::vector<std::u16string> WaitForStarts(size_t count) {
    return service_tests::WaitForProgramStarts(m_started, count);
  }

  static std::vector<std::u16string> Starts() { return service_tests::ProgramStarts(); }

  HMODULE m_library = nullptr;
  InitFunction m_init = nullptr;
  DeinitFunction m_deinit = nullptr;
  // True from a successful Init until Deinit.
  bool m_initialised = false;
  HANDLE m_started = nullptr;
  HANDLE m_quit = nullptr;
};

// One call from the network: how it starts, and the first command line.
struct CallCase {
  const char* name;
  // Withheld calls carry no number, so the test does not use the number field for them.
  enum { In, Out, Withheld } start;
  std::u16string number;
  std::u16string caller;  // as the program gets it
};

// The first number is empty and the second one is the match, so a lookup that stopped at the first
// number would miss this contact.
const device::Contact kAnne = {u"Anne", u"", u"Smith", {u"", u"+49 30 1234"}};
// A one-digit number that is also the last digit of 0049 30 1234 and 0049 30 1114; it must not
// claim either call.
const device::Contact kShort = {u"Short", u"", u"", {u"4"}};
const device::Contact kQuoted = {u"\"Big\"", u"", u"O\"Neil", {u"+44 20 7946 0000"}};
// Longer than the command line has room for, so the name has to be cut.
const device::Contact kHuge = {std::u16string(300, u'h'), u"", u"", {u"0611 555 0199"}};
// Found by number but without any name: the program then gets the two separators alone, not the
// number.
const device::Contact kNameless = {u"", u"", u"", {u"0711 22 33 44"}};
const device::Contact kControls = {u"Jo\r\nhn", u"\t", u"D\x1Boe\x7F", {u"0800 11 22 33"}};

class CallwardCalls : public CallwardService, public ::testing::WithParamInterface<CallCase> {};

// Each call is hung up without being answered, so two starts are expected, prepare and stop, with
// no -callstart between them.
TEST_P(CallwardCalls, ProgramGetsTheCallerThenTheEnd) {
  const CallCase& c = GetParam();
  // All contacts are present in every case, so each lookup also has to pass over the wrong ones.
  // kShort is added ahead of kAnne, whose number ends in the same digit 4.
  for (const device::Contact& contact : {kShort, kAnne, kQuoted, kHuge, kNameless, kControls})
    AddContact(contact);
  ASSERT_TRUE(Init());
  std::string failure;
  bool started = c.start == CallCase::In    ? device::PhoneCallIn(c.number, device::CallKind::Voice, &failure)
                 : c.start == CallCase::Out ? device::PhoneCallOut(c.number, device::CallKind::Voice, &failure)
                                            : device::PhoneCallWithheld(device::CallKind::Voice, &failure);
  Network(started, failure);
  Network(device::PhoneHangUp(&failure), failure);
  EXPECT_EQ(WaitForStarts(2), (std::vector<std::u16string>{Prepare(c.caller), kCallStop}));
}

// Anne is stored as +49 30 1234 and is found from 0049 30 1234, 030 1234 and a punctuated form,
// incoming or dialled. An unknown number is passed on as it came, spaces included, but without
// quotes and control characters: 55"5 12"34 becomes 555 1234. The 300-letter name is cut to 244
// letters, which also drops its separators. A caller ID of 32 characters is kept whole, while one
// of 33 gives an empty caller, just like a withheld number.
INSTANTIATE_TEST_SUITE_P(
    Callers, CallwardCalls,
    ::testing::Values(
        CallCase{"ContactByInternationalNumber", CallCase::In, u"0049 30 1234", u"Anne;;Smith"},
        CallCase{"ContactByLocalNumber", CallCase::In, u"030 1234", u"Anne;;Smith"},
        CallCase{"PunctuatedCallerId", CallCase::In, u"+49;30;abc 1234", u"Anne;;Smith"},
        CallCase{"DialledContact", CallCase::Out, u"030 1234", u"Anne;;Smith"},
        CallCase{"UnknownCallerByNumber", CallCase::In, u"0049 40 5678", u"0049 40 5678"},
        CallCase{"SingleDigitContactMatchesNothing", CallCase::In, u"0049 30 1114", u"0049 30 1114"},
        CallCase{"QuotesLeaveTheName", CallCase::In, u"+44 20 7946 0000", u"Big;;ONeil"},
        CallCase{"QuotesLeaveTheNumber", CallCase::In, u"55\"5 12\"34", u"555 1234"},
        CallCase{"ControlCharactersLeaveTheName", CallCase::In, u"0800 11 22 33", u"John;;Doe"},
        CallCase{"ControlCharactersLeaveTheNumber", CallCase::In, u"555\t12\n34", u"5551234"},
        CallCase{"HugeNameCut", CallCase::In, u"0611 555 0199", std::u16string(244, u'h')},
        CallCase{"NamelessContact", CallCase::In, u"+49 711 22 33 44", u";;"},
        CallCase{"Withheld", CallCase::Withheld, u"", u""},
        CallCase{"EmptyCallerId", CallCase::In, u"", u""},
        CallCase{"CallerIdOf32", CallCase::In, std::u16string(32, u'7'), std::u16string(32, u'7')},
        CallCase{"CallerIdOf33", CallCase::In, std::u16string(33, u'7'), u""},
        CallCase{"CallerIdOf300", CallCase::In, std::u16string(300, u'7'), u""}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

// Answering adds the middle state: the same contact now gives three starts, in the order of the
// call's states.
TEST_F(CallwardService, AnsweredCallGivesPrepareStartStop) {
  AddContact(kAnne);
  ASSERT_TRUE(Init());
  std::string failure;
  Network(device::PhoneCallIn(u"0049 30 1234", device::CallKind::Voice, &failure), failure);
  Network(device::PhoneAnswer(&failure), failure);
  Network(device::PhoneHangUp(&failure), failure);
  EXPECT_EQ(WaitForStarts(3), (std::vector<std::u16string>{Prepare(u"Anne;;Smith"), kCallStart, kCallStop}));
}

TEST_F(CallwardService, DataCallStartsNothing) {
  ASSERT_TRUE(Init());
  std::string failure;
  Network(device::PhoneCallIn(u"0049 30 1234", device::CallKind::Data, &failure), failure);
  Network(device::PhoneAnswer(&failure), failure);
  Network(device::PhoneHangUp(&failure), failure);
  // The next voice call's states come after the data call's on the same
  // line: whatever the data call had started would come first.
  Network(device::PhoneCallIn(u"0049 40 5678", device::CallKind::Voice, &failure), failure);
  EXPECT_EQ(WaitForStarts(1), (std::vector<std::u16string>{Prepare(u"0049 40 5678")}));
}

TEST_F(CallwardService, StatesReachARunningProgramInOrder) {
  // Each start stays running, idle, as the program's first instance does:
  // the next start waits for that, not for its end.
  HKEY key;
  // The setting is written before Init, so it is in place for the very first start.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Test\\FakeVocel", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD stay = 1;
  RegSetValueExW(key, u"StayIdle", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stay), sizeof stay);
  RegCloseKey(key);
  ASSERT_TRUE(Init());
  std::string failure;
  for (int call = 0; call < 2; ++call) {
    Network(device::PhoneCallIn(u"0049 40 5678", device::CallKind::Voice, &failure), failure);
    Network(device::PhoneAnswer(&failure), failure);
    Network(device::PhoneHangUp(&failure), failure);
  }
  std::vector<std::u16string> call = {Prepare(u"0049 40 5678"), kCallStart, kCallStop};
  std::vector<std::u16string> twoCalls = call;
  twoCalls.insert(twoCalls.end(), call.begin(), call.end());
  EXPECT_EQ(WaitForStarts(6), twoCalls);
}

// Each step changes one condition and leaves the others met, so a refused Init can be put down to
// that condition. The order matters, because the registry and line settings carry over from step
// to step.
TEST_F(CallwardService, InitNeedsTheProgramAndACallingLine) {
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Tarvo Vocello"), ERROR_SUCCESS);
  EXPECT_FALSE(Init()) << "no installation key";
  SetInstallDir(u"\\Windows");
  EXPECT_FALSE(Init()) << "a program outside the program folder";
  // The valid folder is restored first, so the next two refusals can only come from the lines.
  SetInstallDir(u"\\Program Files\\Vocel");
  ASSERT_TRUE(device::SetPhoneLines({device::PhoneLineKind::ReceiveOnly}));
  EXPECT_FALSE(Init()) << "no line that can make calls";
  ASSERT_TRUE(device::SetPhoneLines({}));
  EXPECT_FALSE(Init()) << "no line at all";
  ASSERT_TRUE(device::SetPhoneLines({device::PhoneLineKind::ReceiveOnly, device::PhoneLineKind::Voice}));
  ASSERT_TRUE(Init()) << "the second line can";
  // A repeated Init succeeds without adding a second watcher: the call below is expected to give
  // one prepare, not two.
  EXPECT_TRUE(Init()) << "already watching";
  std::string failure;
  Network(device::PhoneCallIn(u"0049 40 5678", device::CallKind::Voice, &failure), failure);
  EXPECT_EQ(WaitForStarts(1), (std::vector<std::u16string>{Prepare(u"0049 40 5678")}));
}

// The two calls use different numbers, so the expected list shows which one was reported. The
// first is hung up while nobody watches, since the network takes one call at a time.
TEST_F(CallwardService, DeinitStopsWatchingUntilTheNextInit) {
  ASSERT_TRUE(Init());
  Deinit();
  std::string failure;
  Network(device::PhoneCallIn(u"111111", device::CallKind::Voice, &failure), failure);
  Network(device::PhoneHangUp(&failure), failure);
  ASSERT_TRUE(Init());
  Network(device::PhoneCallIn(u"222222", device::CallKind::Voice, &failure), failure);
  EXPECT_EQ(WaitForStarts(1), (std::vector<std::u16string>{Prepare(u"222222")}));
}

TEST_F(CallwardService, DeinitWhileCallsArriveEndsCleanly) {
  ASSERT_TRUE(Init());
  std::string failure;
  Network(device::PhoneCallIn(u"333333", device::CallKind::Voice, &failure), failure);
  Network(device::PhoneAnswer(&failure), failure);
  Network(device::PhoneHangUp(&failure), failure);
  Deinit();  // a callback may be running: it ends before the line closes
  // Read without waiting: how many starts were made before Deinit depends on timing, so there is
  // no fixed count to wait for.
  std::vector<std::u16string> starts = Starts();
  std::vector<std::u16string> whole = {Prepare(u"333333"), kCallStart, kCallStop};
  // Anything from no start to all three is accepted. The size check has to come first and be
  // fatal, because std::equal would otherwise read past the end of whole.
  ASSERT_LE(starts.size(), whole.size());
  EXPECT_TRUE(std::equal(starts.begin(), starts.end(), whole.begin())) << "a prefix of the call's states";
}

// Notices straight from a line, in any order: only LINE_CALLSTATE of a call
// the line knows as voice starts the program, once per notice.
TEST_F(CallwardService, OddNoticesFollowTheStateTable) {
  // A watcher owned by the test, not the library's. CWD_Init is never called here, so no second
  // watcher adds starts and TearDown has nothing to deinitialise.
  CallWatcher watcher;
  ASSERT_TRUE(watcher.OpenLine(u"\\Program Files\\Vocel\\Vocel.exe"));
  std::string failure;
  Network(device::PhoneCallIn(u"444444", device::CallKind::Voice, &failure), failure);
  // Waiting for the real call's prepare first keeps it ahead of the starts made by the notices
  // below.
  ASSERT_EQ(WaitForStarts(1), (std::vector<std::u16string>{Prepare(u"444444")}));
  device::PhoneCall call;
  ASSERT_TRUE(device::CurrentPhoneCall(&call));
  watcher.OnCallState(call.id + 1000, LINE_CALLSTATE, LINECALLSTATE_CONNECTED);  // unknown call
  watcher.OnCallState(call.id, LINE_CALLSTATE + 1, LINECALLSTATE_CONNECTED);    // another message
  watcher.OnCallState(call.id, LINE_CALLSTATE, LINECALLSTATE_ONHOLD);           // no option for it
  watcher.OnCallState(call.id, LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED);     // before it connected
  watcher.OnCallState(call.id, LINE_CALLSTATE, LINECALLSTATE_CONNECTED);
  watcher.OnCallState(call.id, LINE_CALLSTATE, LINECALLSTATE_CONNECTED);  // repeated
  // The first three notices add nothing. Disconnected gives a stop although no connect came before
  // it, and the repeated connect gives a second start: 1 + 1 + 2 = 4 command lines.
  EXPECT_EQ(WaitForStarts(4), (std::vector<std::u16string>{Prepare(u"444444"), kCallStop, kCallStart, kCallStart}));
  watcher.CloseLine();
}

// The network and the contacts as a person drives them, from another
// process: the device tool.
TEST_F(CallwardService, CallPlayedWithTheDeviceTool) {
  using testing_support::RunDeviceTool;
  // The semicolons separate the parts of the name, the middle one being empty here; the caller
  // reaches the program in the same form.
  ASSERT_EQ(RunDeviceTool({"contact", "add", "Anne;;Smith", "+49 30 1234"}).exitCode, 0);
  ASSERT_TRUE(Init());
  EXPECT_EQ(RunDeviceTool({"call", "in", "0049 30 1234"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"call", "in", "0049 30 9999"}).exitCode, 1) << "one call at a time";
  EXPECT_EQ(RunDeviceTool({"call", "show"}).output, "1\tin\toffering\tvoice\t0049 30 1234\n");
  EXPECT_EQ(RunDeviceTool({"call", "answer"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"call", "hangup"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"call", "hangup"}).exitCode, 1) << "no call to end";
  EXPECT_EQ(RunDeviceTool({"call", "withheld", "--data"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"call", "hangup"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"call", "out", "030 1234"}).exitCode, 0);
  // The answered call gives three starts and the dialled one a prepare. The refused second call
  // and the withheld data call between them leave no trace in the list.
  EXPECT_EQ(WaitForStarts(4),
            (std::vector<std::u16string>{Prepare(u"Anne;;Smith"), kCallStart, kCallStop, Prepare(u"Anne;;Smith")}));
}

// The service lives by its Init and Deinit; the other stream entries have to exist but do no work.
TEST_F(CallwardService, StreamEntriesHandleNothing) {
  auto control = reinterpret_cast<IOControlFunction>(GetProcAddressW(m_library, u"CWD_IOControl"));
  auto open = reinterpret_cast<OpenFunction>(GetProcAddressW(m_library, u"CWD_Open"));
  ASSERT_NE(control, nullptr);
  ASSERT_NE(open, nullptr);
  for (const char16_t* name : {u"CWD_Close", u"CWD_Read", u"CWD_Write", u"CWD_Seek", u"DllMain"})
    EXPECT_NE(GetProcAddressW(m_library, name), nullptr) << "exports " << testing::PrintToString(name);
  EXPECT_EQ(GetProcAddressW(m_library, u"NormalizePhoneNumber"), nullptr) << "exports only its entries";
  // An arbitrary nonzero value, so that even a 0 written back would be noticed.
  DWORD written = 7;
  // Spans both ends of the code range and the top bit: control reports success for each of them.
  for (DWORD code : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_TRUE(control(1, code, nullptr, 0, nullptr, 0, &written)) << code;
    EXPECT_EQ(written, 7u) << "nothing written back for " << code;
  }
  // Zero is the handle value for a failed open, so no stream can be opened on the service.
  EXPECT_EQ(open(1, 0, 0), 0u);
}

}  // namespace
