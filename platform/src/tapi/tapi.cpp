// The telephony calls: applications, line devices, open lines and calls.

#include "tapi/CallRecords.h"
#include "tapi/TelephonyLine.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

using platform::tapi::TelephonyLine;

// Versions of the telephony interface this layer speaks.
constexpr DWORD kLowestApiVersion = 0x00010003;
// The high word is the major and the low word the minor version, so the range runs from 1.3 to
// 2.2.
constexpr DWORD kHighestApiVersion = 0x00020002;

constexpr char16_t kVoiceLineName[] = u"Cellular line";
constexpr char16_t kReceiveLineName[] = u"Receive-only line";

// An application's callback, handed to each line it opens, and the handles of its open lines,
// which lineShutdown has to close.
struct LineApp {
  LINECALLBACK callback;
  std::vector<HLINE> lines;
};

// Applications and open lines of this process. Callbacks run without the
// lock, so that they may call back in.
struct Telephony {
  // Guards the two tables and the counter.
  std::mutex mutex;
  std::map<HLINEAPP, LineApp> apps;
  // Holds the reference that TelephonyLine::Create returned; lineClose gives it up.
  std::map<HLINE, TelephonyLine*> lines;
  DWORD lastHandle = 0;

  DWORD NewHandleLocked() { return ++lastHandle == 0 ? ++lastHandle : lastHandle; }
};

Telephony& State() {
  static Telephony* state = new Telephony;  // telephony threads may outlive static destruction
  return *state;
}

bool DeviceKind(DWORD deviceId, device::PhoneLineKind* kind) {
  // The list is read anew for each question, so changed lines count at once. With two lines the
  // valid ids are 0 and 1.
  std::vector<device::PhoneLineKind> lines;
  if (!device::PhoneLines(&lines) || deviceId >= lines.size())
    return false;
  *kind = lines[deviceId];
  return true;
}

bool KnownApp(HLINEAPP app) {
  std::lock_guard<std::mutex> guard(State().mutex);
  return State().apps.count(app) != 0;
}

// The checks every question about a line device starts with: 0, or the
// error to answer.
LONG CheckDeviceQuestion(const void* answer, HLINEAPP app, DWORD deviceId, device::PhoneLineKind* kind) {
  // The order decides which error a call with several wrong arguments gets: pointer, then
  // application, then device. kind is set only when the result is 0.
  if (!answer)
    return LINEERR_INVALPOINTER;
  if (!KnownApp(app))
    return LINEERR_INVALAPPHANDLE;
  return DeviceKind(deviceId, kind) ? 0 : LINEERR_BADDEVICEID;
}

bool VersionIsSupported(DWORD version) {
  return version >= kLowestApiVersion && version <= kHighestApiVersion;
}

// The caller has made sure that dwTotalSize covers the fixed part, which is cleared and filled
// here without a further check.
void FillDevCaps(device::PhoneLineKind kind, DWORD deviceId, LINEDEVCAPS* caps) {
  DWORD total = caps->dwTotalSize;
  std::memset(caps, 0, sizeof(LINEDEVCAPS));
  caps->dwTotalSize = total;
  caps->dwPermanentLineID = deviceId;
  caps->dwStringFormat = STRINGFORMAT_UNICODE;
  caps->dwNumAddresses = 1;
  caps->dwMaxNumActiveCalls = 1;
  caps->dwBearerModes = LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA;
  caps->dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
  caps->dwMaxRate = 9600;
  caps->dwLineFeatures = kind == device::PhoneLineKind::Voice ? LINEFEATURE_MAKECALL : 0;
  const char16_t* name = kind == device::PhoneLineKind::Voice ? kVoiceLineName : kReceiveLineName;
  // Includes the terminator: "Cellular line" has 13 characters and takes (13 + 1) * 2 = 28 bytes.
  DWORD nameBytes = static_cast<DWORD>((std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
  caps->dwNeededSize = caps->dwUsedSize = sizeof(LINEDEVCAPS);
  // Counts the name whether or not it fits, so that the program can come back with a larger
  // buffer. dwUsedSize grows only when the name is really copied.
  caps->dwNeededSize += nameBytes;
  if (sizeof(LINEDEVCAPS) + nameBytes <= total) {
    std::memcpy(reinterpret_cast<BYTE*>(caps) + sizeof(LINEDEVCAPS), name, nameBytes);
    caps->dwLineNameOffset = sizeof(LINEDEVCAPS);
    caps->dwLineNameSize = nameBytes;
    caps->dwUsedSize += nameBytes;
  }
}

// Takes the line out of the table; the caller stops and releases it.
TelephonyLine* DetachLine(HLINE handle) {
  Telephony& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Finding and erasing under one lock means that of two threads closing the same handle only one
  // gets the line; the other gets null.
  auto found = state.lines.find(handle);
  if (found == state.lines.end())
    return nullptr;
  TelephonyLine* line = found->second;
  state.lines.erase(found);
  // The handle must leave its application's list as well, or lineShutdown would try to close it
  // again.
  for (auto& app : state.apps) {
    std::vector<HLINE>& lines = app.second.lines;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (*it == handle) {
        lines.erase(it);
        break;
      }
    }
  }
  return line;
}

}  // namespace

// --- lineInitialize -------------------------------------------------------------
LONG WINAPI lineInitialize(LPHLINEAPP lphLineApp, HINSTANCE, LINECALLBACK lpfnCallback, LPCWSTR,
                           LPDWORD lpdwNumDevs) {
  if (!lphLineApp || !lpfnCallback || !lpdwNumDevs)
    return LINEERR_INVALPOINTER;
  // Read before a handle is given out, so a failure leaves no application behind.
  std::vector<device::PhoneLineKind> lines;
  if (!device::PhoneLines(&lines))
    return LINEERR_OPERATIONFAILED;
  Telephony& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  HLINEAPP app = state.NewHandleLocked();
  state.apps[app] = LineApp{lpfnCallback, {}};
  *lphLineApp = app;
  *lpdwNumDevs = static_cast<DWORD>(lines.size());
  return 0;
}

// --- lineShutdown ---------------------------------------------------------------
LONG WINAPI lineShutdown(HLINEAPP hLineApp) {
  std::vector<HLINE> lines;
  {
    std::lock_guard<std::mutex> guard(State().mutex);
    auto found = State().apps.find(hLineApp);
    if (found == State().apps.end())
      return LINEERR_INVALAPPHANDLE;
    // A copy, because lineClose takes the same lock and removes the handle from the original list
    // while the loop below runs.
    lines = found->second.lines;
  }
  for (HLINE line : lines)
    lineClose(line);
  std::lock_guard<std::mutex> guard(State().mutex);
  // Erased only after its lines are closed, and looked up by handle again because the lock was
  // released in between.
  State().apps.erase(hLineApp);
  return 0;
}

// --- lineNegotiateAPIVersion ----------------------------------------------------
LONG WINAPI lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                                    DWORD dwAPIHighVersion, LPDWORD lpdwAPIVersion, LPVOID) {
  device::PhoneLineKind kind;
  if (LONG error = CheckDeviceQuestion(lpdwAPIVersion, hLineApp, dwDeviceID, &kind))
    return error;
  // Refused when the range is upside down or does not overlap the supported one: 1.0 to 1.2 ends
  // too low, 3.0 to 4.0 starts too high. Otherwise the lower of the two upper ends is chosen, so
  // 1.4 to 3.0 gives 2.2 and 1.4 to 2.0 gives 2.0.
  if (dwAPILowVersion > dwAPIHighVersion || dwAPIHighVersion < kLowestApiVersion ||
      dwAPILowVersion > kHighestApiVersion)
    return LINEERR_INCOMPATIBLEAPIVERSION;
  *lpdwAPIVersion = dwAPIHighVersion < kHighestApiVersion ? dwAPIHighVersion : kHighestApiVersion;
  return 0;
}

// --- lineGetDevCaps -------------------------------------------------------------
LONG WINAPI lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD,
                           LPLINEDEVCAPS lpLineDevCaps) {
  device::PhoneLineKind kind;
  if (LONG error = CheckDeviceQuestion(lpLineDevCaps, hLineApp, dwDeviceID, &kind))
    return error;
  if (!VersionIsSupported(dwAPIVersion))
    return LINEERR_INCOMPATIBLEAPIVERSION;
  // Too small even for the fixed part: only dwNeededSize is written. Room for the fixed part but
  // not for the name is no error.
  if (lpLineDevCaps->dwTotalSize < sizeof(LINEDEVCAPS)) {
    lpLineDevCaps->dwNeededSize = sizeof(LINEDEVCAPS);
    return LINEERR_STRUCTURETOOSMALL;
  }
  FillDevCaps(kind, dwDeviceID, lpLineDevCaps);
  return 0;
}

// --- lineOpen -------------------------------------------------------------------
LONG WINAPI lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, LPHLINE lphLine, DWORD dwAPIVersion, DWORD,
                     DWORD_PTR dwCallbackInstance, DWORD dwPrivileges, DWORD, const LINECALLPARAMS*) {
  if (!lphLine)
    return LINEERR_INVALPOINTER;
  device::PhoneLineKind kind;
  if (!DeviceKind(dwDeviceID, &kind))
    return LINEERR_BADDEVICEID;
  if (!VersionIsSupported(dwAPIVersion))
    return LINEERR_INCOMPATIBLEAPIVERSION;
  // At least one privilege must be given and no unknown bit may be set; the known ones can be
  // combined.
  if (dwPrivileges & ~(LINECALLPRIVILEGE_NONE | LINECALLPRIVILEGE_MONITOR | LINECALLPRIVILEGE_OWNER) ||
      dwPrivileges == 0)
    return LINEERR_INVALPRIVSELECT;
  Telephony& state = State();
  // Held until the line is in both tables, so the application cannot be shut down halfway through
  // and no other call sees the line in just one of them.
  std::lock_guard<std::mutex> guard(state.mutex);
  auto app = state.apps.find(hLineApp);
  if (app == state.apps.end())
    return LINEERR_INVALAPPHANDLE;
  // Made before the line, which keeps it to label its call records. If Create fails, the number is
  // simply passed over.
  HLINE handle = state.NewHandleLocked();
  // Without monitor or owner privilege a line hears of no calls.
  LINECALLBACK callback = app->second.callback;
  TelephonyLine* line = TelephonyLine::Create(handle, dwDeviceID, callback, dwCallbackInstance);
  if (!line)
    return LINEERR_RESOURCEUNAVAIL;
  // Only when no other privilege is combined with it. The stopped line still goes into the tables,
  // so its handle can be closed like any other.
  if (dwPrivileges == LINECALLPRIVILEGE_NONE)
    line->Stop();
  state.lines[handle] = line;
  app->second.lines.push_back(handle);
  *lphLine = handle;
  return 0;
}

// --- lineClose ------------------------------------------------------------------
LONG WINAPI lineClose(HLINE hLine) {
  TelephonyLine* line = DetachLine(hLine);
  if (!line)
    return LINEERR_INVALLINEHANDLE;
  // Called after DetachLine has let go of the lock, since Stop may wait for a callback that needs
  // that lock itself.
  line->Stop();
  // Gives up the table's reference. When a callback closes its own line, the thread's reference
  // keeps the object alive until that callback has returned.
  line->Release();
  return 0;
}

// --- lineGetCallInfo ------------------------------------------------------------
LONG WINAPI lineGetCallInfo(HCALL hCall, LPLINECALLINFO lpCallInfo) {
  // The handle is the call id that the callback received, so the answer comes from the remembered
  // notices and needs no open line.
  return platform::tapi::DescribeCall(hCall, lpCallInfo);
}
