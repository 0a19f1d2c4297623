// The phone line as a telephony application sees it: the switch's calls
// reach an open line as LINE_CALLSTATE callbacks on its telephony thread, in
// order, and lineGetCallInfo describes each call by the size protocol.

#include <gtest/gtest.h>
#include <tapi.h>
#include <vocel/phone.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Far longer than a notice takes on any machine; the test fails, not hangs.
constexpr auto kArrivesWithin = std::chrono::seconds(20);
// The full range lets negotiation settle on whatever version the line offers; tests that expect a
// refusal pass a narrower range or a bad handle instead.
constexpr DWORD kAnyVersionLow = 0;
constexpr DWORD kAnyVersionHigh = 0xFFFFFFFF;

// One callback, copied out so the test thread can check it later. For LINE_CALLSTATE the
// callback's first argument is the call handle, hence call, and param1 is the new state. The
// thread id is taken inside the callback.
struct Notice {
  DWORD call;
  DWORD message;
  DWORD_PTR instance;
  DWORD_PTR state;
  DWORD threadId;
};

// What the callbacks of one test heard.
class Heard {
 public:
  // Called on the telephony thread while the test may be waiting, so the list changes only under
  // the mutex.
  void Add(const Notice& notice) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_notices.push_back(notice);
    m_changed.notify_all();
  }

  // The first count notices, once that many arrived (fewer after the limit).
  std::vector<Notice> WaitFor(size_t count) {
    // The predicate is tested under the lock before any sleep, so notices that came early are not
    // missed. The whole list is copied, and after a timeout it is simply shorter, so callers check
    // the size before they index it.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, kArrivesWithin, [&] { return m_notices.size() >= count; });
    return m_notices;
  }

  // Runs inside the callback, on the telephony thread.
  std::function<void(const Notice&)> onNotice;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Notice> m_notices;
};

// lineInitialize takes a plain function with no context of its own, so RecordNotice finds the
// running test's Heard here. It is set in SetUp, before any line can be opened.
Heard* s_heard = nullptr;

void CALLBACK RecordNotice(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR, DWORD_PTR) {
  Notice notice = {device, message, instance, param1, GetCurrentThreadId()};
  // The hook runs before Add, so once WaitFor returns a notice, whatever the hook did for it is
  // finished and visible to the test thread.
  if (s_heard->onNotice)
    s_heard->onNotice(notice);
  s_heard->Add(notice);
}

std::vector<DWORD_PTR> States(const std::vector<Notice>& notices) {
  std::vector<DWORD_PTR> states;
  for (const Notice& notice : notices)
    states.push_back(notice.state);
  return states;
}

class Tapi : public ::testing::Test {
 protected:
  void SetUp() override { s_heard = &m_heard; }

  // The order matters: RecordNotice uses s_heard without a null check, so the application is shut
  // down while the pointer still stands. Tests that never initialise leave m_app at 0 and skip the
  // shutdown.
  void TearDown() override {
    if (m_app) {
      EXPECT_EQ(lineShutdown(m_app), 0);
    }
    s_heard = nullptr;
  }

  // Initialises and opens device 0 with monitor privilege.
  HLINE OpenLine(DWORD_PTR instance = 0x5A5A, DWORD device = 0) {
    // Returns 0 if any step fails, which callers assert against. The instance value comes back in
    // each notice and tells apart lines opened by the same test.
    DWORD devices = 0;
    // Only the first call initialises; later calls open further lines under the same m_app, which
    // TearDown then shuts down once.
    if (!m_app && lineInitialize(&m_app, nullptr, RecordNotice, nullptr, &devices) != 0)
      return 0;
    DWORD version = 0;
    HLINE line = 0;
    // Negotiation has to come first, since it fills in the version that lineOpen is given; the
    // short circuit skips the open when no version was agreed.
    if (lineNegotiateAPIVersion(m_app, device, kAnyVersionLow, kAnyVersionHigh, &version, nullptr) != 0 ||
        lineOpen(m_app, device, &line, version, 0, instance, LINECALLPRIVILEGE_MONITOR, 0, nullptr) != 0)
      return 0;
    return line;
  }

  // A failed ASSERT returns only from this helper, so the test goes on and its later checks report
  // too. The text is taken by reference, so it is read after the switch call has filled it,
  // whatever order the arguments are evaluated in.
  static void Switch(bool done, const std::string& failure) { ASSERT_TRUE(done) << failure; }

  HLINEAPP m_app = 0;
  Heard m_heard;
};

TEST_F(Tapi, CallStatesArriveInOrderOnTheTelephonyThread) {
  ASSERT_NE(OpenLine(0x5A5A), 0u);
  std::string failure;
  Switch(device::PhoneCallIn(u"0049 30 1234", device::CallKind::Voice, &failure), failure);
  Switch(device::PhoneAnswer(&failure), failure);
  Switch(device::PhoneHangUp(&failure), failure);

  // Three switch actions make four notices, because hanging up reports DISCONNECTED and then IDLE.
  std::vector<Notice> heard = m_heard.WaitFor(4);
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(States(heard), (std::vector<DWORD_PTR>{LINECALLSTATE_OFFERING, LINECALLSTATE_CONNECTED,
                                                   LINECALLSTATE_DISCONNECTED, LINECALLSTATE_IDLE}));
  for (const Notice& notice : heard) {
    EXPECT_EQ(notice.message, static_cast<DWORD>(LINE_CALLSTATE));
    EXPECT_EQ(notice.instance, 0x5A5Au);
    EXPECT_EQ(notice.call, heard[0].call) << "one call, one handle";
    EXPECT_NE(notice.threadId, GetCurrentThreadId());
  }
}

// No line is opened here: the switch keeps and checks its call state without an application
// listening.
TEST_F(Tapi, SwitchRefusesChangesThatDoNotFitTheCall) {
  std::string failure;
  // With no call there is nothing to answer or hang up. The next two refusals are about the
  // number: an empty one, and one a single character over the limit.
  EXPECT_FALSE(device::PhoneAnswer(&failure));
  EXPECT_FALSE(device::PhoneHangUp(&failure));
  EXPECT_FALSE(device::PhoneCallOut(u"", device::CallKind::Voice, &failure));
  EXPECT_FALSE(device::PhoneCallIn(std::u16string(device::kMaxPhoneNumberChars + 1, u'1'), device::CallKind::Voice,
                                   &failure));
  ASSERT_TRUE(device::PhoneCallIn(u"1", device::CallKind::Voice, &failure)) << failure;
  EXPECT_FALSE(device::PhoneCallIn(u"2", device::CallKind::Voice, &failure)) << "a call is in progress";
  EXPECT_EQ(failure, "a call is in progress");
  // The refused second call must leave the first untouched, still offering and with its own
  // number.
  device::PhoneCall call;
  ASSERT_TRUE(device::CurrentPhoneCall(&call));
  EXPECT_EQ(call.number, u"1");
  EXPECT_EQ(call.state, static_cast<unsigned>(LINECALLSTATE_OFFERING));
  ASSERT_TRUE(device::PhoneHangUp(&failure));
  // Asking for the current call succeeds even when there is none; an id of 0 says so.
  ASSERT_TRUE(device::CurrentPhoneCall(&call));
  EXPECT_EQ(call.id, 0u);
}

// What lineGetCallInfo tells of the first call state of a call.
struct CallInfoCase {
  const char* name;
  // Picks which switch function starts the call, and with it the first state to expect.
  enum { In, Out, Withheld } start;
  device::CallKind kind;
  DWORD bearerMode;
  DWORD mediaMode;
  DWORD callerFlags;
  DWORD calledFlags;
  const char16_t* callerNumber;  // null: none
  const char16_t* calledNumber;
};

// Adds the rows to the Tapi fixture, so every row gets its own SetUp, m_heard and TearDown.
class TapiCallInfo : public Tapi, public ::testing::WithParamInterface<CallInfoCase> {};

// Offsets count from the start of the structure, and sizes are in bytes with the closing NUL
// included. "030 1234" has size 18: 18 / 2 - 1 gives its 8 characters. Size 0 must return early,
// as 0 - 1 would wrap to a huge length.
std::u16string TextAt(const LINECALLINFO* info, DWORD offset, DWORD size) {
  if (size == 0)
    return std::u16string();
  const char16_t* text = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(info) + offset);
  return std::u16string(text, size / sizeof(char16_t) - 1);
}

TEST_P(TapiCallInfo, DescribesTheCall) {
  const CallInfoCase& c = GetParam();
  ASSERT_NE(OpenLine(), 0u);
  std::string failure;
  bool started = c.start == CallInfoCase::In    ? device::PhoneCallIn(u"+49 30 1234", c.kind, &failure)
                 : c.start == CallInfoCase::Out ? device::PhoneCallOut(u"030 1234", c.kind, &failure)
                                                : device::PhoneCallWithheld(c.kind, &failure);
  ASSERT_TRUE(started) << failure;
  std::vector<Notice> heard = m_heard.WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  // A dialled call starts as PROCEEDING, while both kinds of incoming call start as OFFERING.
  EXPECT_EQ(heard[0].state, c.start == CallInfoCase::Out ? LINECALLSTATE_PROCEEDING : LINECALLSTATE_OFFERING);

  alignas(LINECALLINFO) BYTE buffer[328] = {};
  LINECALLINFO* info = reinterpret_cast<LINECALLINFO*>(buffer);
  // The caller states the buffer's size before the call; lineGetCallInfo relies on it to know how
  // much it may write.
  info->dwTotalSize = sizeof buffer;
  ASSERT_EQ(lineGetCallInfo(heard[0].call, info), 0);
  EXPECT_EQ(info->dwBearerMode, c.bearerMode);
  EXPECT_EQ(info->dwMediaMode, c.mediaMode);
  EXPECT_EQ(info->dwCallerIDFlags, c.callerFlags);
  EXPECT_EQ(info->dwCalledIDFlags, c.calledFlags);
  EXPECT_EQ(TextAt(info, info->dwCallerIDOffset, info->dwCallerIDSize), c.callerNumber ? c.callerNumber : u"");
  EXPECT_EQ(TextAt(info, info->dwCalledIDOffset, info->dwCalledIDSize), c.calledNumber ? c.calledNumber : u"");
  // Equal sizes mean that nothing was left out for lack of room.
  EXPECT_EQ(info->dwNeededSize, info->dwUsedSize);
}

// An incoming call names the caller and leaves the called party unknown; the dialled row is the
// mirror image. A withheld number is flagged BLOCKED, not UNKNOWN, though both come without text.
INSTANTIATE_TEST_SUITE_P(
    Calls, TapiCallInfo,
    ::testing::Values(
        CallInfoCase{"IncomingVoice", CallInfoCase::In, device::CallKind::Voice, LINEBEARERMODE_VOICE,
                     LINEMEDIAMODE_INTERACTIVEVOICE, LINECALLPARTYID_ADDRESS, LINECALLPARTYID_UNKNOWN,
                     u"+49 30 1234", nullptr},
        CallInfoCase{"IncomingData", CallInfoCase::In, device::CallKind::Data, LINEBEARERMODE_DATA,
                     LINEMEDIAMODE_DATAMODEM, LINECALLPARTYID_ADDRESS, LINECALLPARTYID_UNKNOWN, u"+49 30 1234",
                     nullptr},
        CallInfoCase{"Withheld", CallInfoCase::Withheld, device::CallKind::Voice, LINEBEARERMODE_VOICE,
                     LINEMEDIAMODE_INTERACTIVEVOICE, LINECALLPARTYID_BLOCKED, LINECALLPARTYID_UNKNOWN, nullptr,
                     nullptr},
        CallInfoCase{"Dialled", CallInfoCase::Out, device::CallKind::Voice, LINEBEARERMODE_VOICE,
                     LINEMEDIAMODE_INTERACTIVEVOICE, LINECALLPARTYID_UNKNOWN, LINECALLPARTYID_ADDRESS, nullptr,
                     u"030 1234"}),
    [](const ::testing::TestParamInfo<CallInfoCase>& info) { return std::string(info.param.name); });

TEST_F(Tapi, CallInfoFollowsTheSizeProtocol) {
  ASSERT_NE(OpenLine(), 0u);
  // 300 digits and a NUL take 602 bytes, more than the whole 328-byte buffer used below, so the
  // number cannot fit at the first try.
  const std::u16string longNumber(300, u'7');
  std::string failure;
  ASSERT_TRUE(device::PhoneCallIn(longNumber, device::CallKind::Voice, &failure)) << failure;
  std::vector<Notice> heard = m_heard.WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);

  LINECALLINFO tooSmall = {};
  // Twelve bytes hold just the three leading size fields, so the call fails but can still report
  // the needed size. That size covers the fixed part alone, not the number.
  tooSmall.dwTotalSize = 12;
  EXPECT_EQ(lineGetCallInfo(heard[0].call, &tooSmall), LINEERR_STRUCTURETOOSMALL);
  EXPECT_EQ(tooSmall.dwNeededSize, sizeof(LINECALLINFO));

  std::vector<BYTE> buffer(328);
  LINECALLINFO* info = reinterpret_cast<LINECALLINFO*>(buffer.data());
  info->dwTotalSize = 328;
  ASSERT_EQ(lineGetCallInfo(heard[0].call, info), 0) << "the fixed part fits: success";
  EXPECT_EQ(info->dwNeededSize, sizeof(LINECALLINFO) + 301 * sizeof(char16_t));
  EXPECT_EQ(info->dwCallerIDSize, 0u) << "the number does not fit and is left out";
  // The flags still say that a number exists, so an application can tell "left out" from "unknown"
  // and ask again with dwNeededSize bytes.
  EXPECT_EQ(info->dwCallerIDFlags, static_cast<DWORD>(LINECALLPARTYID_ADDRESS));

  DWORD needed = info->dwNeededSize;
  // assign may move the storage, so info is taken anew, and the zeroed structure needs its
  // dwTotalSize again.
  buffer.assign(needed, 0);
  info = reinterpret_cast<LINECALLINFO*>(buffer.data());
  info->dwTotalSize = needed;
  ASSERT_EQ(lineGetCallInfo(heard[0].call, info), 0);
  EXPECT_EQ(TextAt(info, info->dwCallerIDOffset, info->dwCallerIDSize), longNumber);

  // The buffer is a good one here, so only the handle can be the cause of the error.
  EXPECT_EQ(lineGetCallInfo(heard[0].call + 1000, info), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(lineGetCallInfo(heard[0].call, nullptr), LINEERR_INVALPOINTER);
}

TEST_F(Tapi, LinesOfTheDeviceAndWhatTheyCanDo) {
  // The lines are set before lineInitialize, which reports how many there are.
  ASSERT_TRUE(device::SetPhoneLines({device::PhoneLineKind::ReceiveOnly, device::PhoneLineKind::Voice}));
  DWORD devices = 0;
  ASSERT_EQ(lineInitialize(&m_app, nullptr, RecordNotice, nullptr, &devices), 0);
  EXPECT_EQ(devices, 2u);
  DWORD version = 0;
  // Two lines have ids 0 and 1, so 2 is the first bad one. The refusals come before the successful
  // negotiation, whose version the capability queries then use.
  EXPECT_EQ(lineNegotiateAPIVersion(m_app, 2, kAnyVersionLow, kAnyVersionHigh, &version, nullptr),
            LINEERR_BADDEVICEID);
  EXPECT_EQ(lineNegotiateAPIVersion(m_app, 0, 0x00030000, 0x00040000, &version, nullptr),
            LINEERR_INCOMPATIBLEAPIVERSION);
  EXPECT_EQ(lineNegotiateAPIVersion(m_app + 1, 0, kAnyVersionLow, kAnyVersionHigh, &version, nullptr),
            LINEERR_INVALAPPHANDLE);
  ASSERT_EQ(lineNegotiateAPIVersion(m_app, 0, kAnyVersionLow, kAnyVersionHigh, &version, nullptr), 0);

  DWORD features[2];
  for (DWORD device = 0; device < 2; ++device) {
    alignas(LINEDEVCAPS) BYTE buffer[292] = {};
    LINEDEVCAPS* caps = reinterpret_cast<LINEDEVCAPS*>(buffer);
    caps->dwTotalSize = sizeof buffer;
    ASSERT_EQ(lineGetDevCaps(m_app, device, version, 0, caps), 0);
    EXPECT_GT(caps->dwLineNameSize, 0u);
    features[device] = caps->dwLineFeatures;
  }
  EXPECT_EQ(features[0] & LINEFEATURE_MAKECALL, 0u);
  EXPECT_NE(features[1] & LINEFEATURE_MAKECALL, 0u);

  // The device's calls are carried by its voice line.
  HLINE voice = OpenLine(1, 1);
  ASSERT_NE(voice, 0u);
  std::string failure;
  ASSERT_TRUE(device::PhoneCallIn(u"5", device::CallKind::Voice, &failure)) << failure;
  std::vector<Notice> heard = m_heard.WaitFor(1);
  ASSERT_EQ(heard.size(), 1u);
  // OpenLine(1, 1) gave the instance value 1, so the notice came through the voice line.
  EXPECT_EQ(heard[0].instance, 1u);

  ASSERT_TRUE(device::SetPhoneLines({}));
  // The new line list is read by a fresh initialisation. m_app then holds the second session,
  // which TearDown shuts down.
  ASSERT_EQ(lineShutdown(m_app), 0);
  ASSERT_EQ(lineInitialize(&m_app, nullptr, RecordNotice, nullptr, &devices), 0);
  EXPECT_EQ(devices, 0u);
  EXPECT_FALSE(device::PhoneCallIn(u"5", device::CallKind::Voice, &failure));
}

TEST_F(Tapi, NoCallbackAfterLineCloseReturns) {
  HLINE closed = OpenLine(1);
  // Both lines are on device 0 and share one application, so only the instance values 1 and 2 tell
  // their notices apart.
  HLINE open = OpenLine(2);
  ASSERT_NE(closed, 0u);
  ASSERT_NE(open, 0u);
  ASSERT_EQ(lineClose(closed), 0);
  EXPECT_EQ(lineClose(closed), LINEERR_INVALLINEHANDLE);
  std::string failure;
  ASSERT_TRUE(device::PhoneCallIn(u"5", device::CallKind::Voice, &failure)) << failure;
  ASSERT_TRUE(device::PhoneHangUp(&failure)) << failure;
  // The open line hears three notices: one for the call and two for the hang-up.
  std::vector<Notice> heard = m_heard.WaitFor(3);
  ASSERT_EQ(heard.size(), 3u);
  for (const Notice& notice : heard)
    EXPECT_EQ(notice.instance, 2u) << "only the open line hears the call";
}

TEST_F(Tapi, CallbackMayCloseItsOwnLine) {
  HLINE line = OpenLine();
  ASSERT_NE(line, 0u);
  LONG closeResult = -1;
  // lineClose runs on the telephony thread, inside the callback of the very line it closes. A
  // close that waited for running callbacks to end would wait for itself, and WaitFor would run
  // into its limit.
  m_heard.onNotice = [&](const Notice&) { closeResult = lineClose(line); };
  std::string failure;
  ASSERT_TRUE(device::PhoneCallIn(u"5", device::CallKind::Voice, &failure)) << failure;
  ASSERT_EQ(m_heard.WaitFor(1).size(), 1u);
  EXPECT_EQ(closeResult, 0);
}

}  // namespace
