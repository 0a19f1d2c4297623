// Watching the phone line and starting the program for each call state.

#include "service/callward/CallWatcher.h"

#include "service/callward/CallCommandLine.h"
#include "service/callward/CallInfoQuery.h"
#include "service/callward/PhoneNumber.h"

#include <pimstore.h>

namespace {

constexpr DWORD kAnyApiVersionLow = 0;
constexpr DWORD kAnyApiVersionHigh = 0xFFFFFFFF;
constexpr DWORD kDevCapsBytes = 292;
constexpr WCHAR kNameSeparator = u';';
// How long a start may take to hand its option over (a second instance) or
// to take it and go idle (the first); past it the next start goes ahead.
constexpr DWORD kHandOverTimeoutMs = 10000;

typedef HRESULT (IContact::*TextProperty)(BSTR*);

// The telephone-number properties, in the order they are compared.
const TextProperty kNumberProperties[] = {
    &IContact::get_MobileTelephoneNumber,   &IContact::get_HomeTelephoneNumber,
    &IContact::get_Home2TelephoneNumber,    &IContact::get_BusinessTelephoneNumber,
    &IContact::get_Business2TelephoneNumber, &IContact::get_CarTelephoneNumber,
    &IContact::get_RadioTelephoneNumber,    &IContact::get_PagerNumber,
    &IContact::get_AssistantTelephoneNumber, &IContact::get_CompanyTelephoneNumber};

const TextProperty kNameProperties[] = {&IContact::get_FirstName, &IContact::get_MiddleName,
                                        &IContact::get_LastName};

// Releases an interface when the scope ends.
template <class Interface>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (m_object)
      m_object->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  Interface* Get() const { return m_object; }
  Interface* operator->() const { return m_object; }
  Interface** Out() { return &m_object; }
  void** OutVoid() { return reinterpret_cast<void**>(&m_object); }

 private:
  Interface* m_object = nullptr;
};

// Appends as much of part as fits text's kCommandLineChars.
void AppendCut(WCHAR* text, const WCHAR* part) {
  size_t length = wcslen(text);
  for (; *part && length < static_cast<size_t>(kCommandLineChars - 1); ++part)
    text[length++] = *part;
  text[length] = 0;
}

bool ContactHasNumber(IContact* contact, const WCHAR* wanted) {
  for (TextProperty property : kNumberProperties) {
    BSTR value = nullptr;
    if (FAILED((contact->*property)(&value)))
      continue;
    WCHAR normalized[kNormalizedNumberChars];
    bool usable = NormalizePhoneNumber(normalized, value ? value : u"") != 0;
    SysFreeString(value);
    if (usable && PhoneNumbersMatch(wanted, normalized))
      return true;
  }
  return false;
}

// "First;Middle;Last"; a part that cannot be read stays empty.
void AppendContactName(IContact* contact, WCHAR* text) {
  for (size_t i = 0; i < sizeof kNameProperties / sizeof kNameProperties[0]; ++i) {
    if (i > 0) {
      const WCHAR separator[] = {kNameSeparator, 0};
      AppendCut(text, separator);
    }
    BSTR part = nullptr;
    if (SUCCEEDED((contact->*kNameProperties[i])(&part)) && part)
      AppendCut(text, part);
    SysFreeString(part);
  }
}

// The name of the first contact with a matching number; text stays empty
// without one or when the store fails.
void FindContactName(const WCHAR* wanted, WCHAR* text) {
  Held<IPOutlookApp> app;
  if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.OutVoid())) ||
      FAILED(app->Logon(0)))
    return;
  Held<IFolder> folder;
  Held<IPOutlookItemCollection> items;
  int count = 0;
  if (SUCCEEDED(app->GetDefaultFolder(olFolderContacts, folder.Out())) && SUCCEEDED(folder->get_Items(items.Out())) &&
      SUCCEEDED(items->get_Count(&count))) {
    for (int index = 1; index <= count; ++index) {
      Held<IDispatch> item;
      Held<IContact> contact;
      if (FAILED(items->Item(index, item.Out())) || FAILED(item->QueryInterface(IID_IContact, contact.OutVoid())))
        continue;
      if (ContactHasNumber(contact.Get(), wanted)) {
        AppendContactName(contact.Get(), text);
        break;
      }
    }
  }
  app->Logoff();
}

}  // namespace

CallWatcher::CallWatcher() {
  InitializeCriticalSection(&m_lock);
}

CallWatcher::~CallWatcher() {
  CloseLine();  // unloaded without CWD_Deinit: no callback may reach the unloaded code
  DeleteCriticalSection(&m_lock);
}

bool CallWatcher::OpenLine(const WCHAR* programPath) {
  EnterCriticalSection(&m_lock);
  bool open = m_lineApp != 0 || OpenLineLocked(programPath);
  LeaveCriticalSection(&m_lock);
  if (!open)
    CloseLine();
  return open;
}

bool CallWatcher::OpenLineLocked(const WCHAR* programPath) {
  wcsncpy(m_programPath, programPath, MAX_PATH - 1);
  m_programPath[MAX_PATH - 1] = 0;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
    return false;
  m_comStarted = true;
  DWORD devices = 0;
  if (lineInitialize(&m_lineApp, GetModuleHandleW(nullptr), LineCallback, nullptr, &devices) != 0) {
    m_lineApp = 0;
    return false;
  }
  return devices > 0 && OpenFirstCallingLine(devices);
}

bool CallWatcher::OpenFirstCallingLine(DWORD devices) {
  for (DWORD device = 0; device < devices; ++device) {
    DWORD version = 0;
    if (lineNegotiateAPIVersion(m_lineApp, device, kAnyApiVersionLow, kAnyApiVersionHigh, &version, nullptr) != 0)
      continue;
    alignas(LINEDEVCAPS) BYTE capsBuffer[kDevCapsBytes] = {};
    LINEDEVCAPS* caps = reinterpret_cast<LINEDEVCAPS*>(capsBuffer);
    caps->dwTotalSize = kDevCapsBytes;
    if (lineGetDevCaps(m_lineApp, device, version, 0, caps) != 0 || !(caps->dwLineFeatures & LINEFEATURE_MAKECALL))
      continue;
    HLINE line = 0;
    if (lineOpen(m_lineApp, device, &line, version, 0, reinterpret_cast<DWORD_PTR>(this), LINECALLPRIVILEGE_MONITOR,
                 0, nullptr) != 0)
      return false;
    m_line = line;
    return line != 0;
  }
  return false;
}

void CallWatcher::CloseLine() {
  // The handles leave the object under the lock (a running callback ends
  // first, later ones find no line); closing waits for the telephony
  // thread, so it happens outside the lock.
  EnterCriticalSection(&m_lock);
  HLINE line = m_line;
  HLINEAPP lineApp = m_lineApp;
  bool comStarted = m_comStarted;
  m_line = 0;
  m_lineApp = 0;
  m_comStarted = false;
  LeaveCriticalSection(&m_lock);
  if (line)
    lineClose(line);
  if (lineApp)
    lineShutdown(lineApp);
  if (comStarted)
    CoUninitialize();
}

void CallWatcher::OnCallState(HCALL call, DWORD message, DWORD_PTR state) {
  if (message != LINE_CALLSTATE)
    return;
  EnterCriticalSection(&m_lock);
  WCHAR commandLine[kCommandLineChars];
  if (m_line && IsVoiceCall(call) && FormCommandLine(call, state, commandLine))
    StartProgram(commandLine);
  LeaveCriticalSection(&m_lock);
}

bool CallWatcher::FormCommandLine(HCALL call, DWORD_PTR state, WCHAR* commandLine) {
  switch (state) {
    case LINECALLSTATE_OFFERING:
    case LINECALLSTATE_PROCEEDING: {
      WCHAR callerText[kCommandLineChars] = {};
      GetCallPartyText(call, callerText);
      FormatCallPrepare(callerText, commandLine);
      return true;
    }
    case LINECALLSTATE_CONNECTED:
      wcscpy(commandLine, kCallStartOption);
      return true;
    case LINECALLSTATE_DISCONNECTED:
      wcscpy(commandLine, kCallStopOption);
      return true;
    default:
      return false;
  }
}

void CallWatcher::GetCallPartyText(HCALL call, WCHAR* text) {
  text[0] = 0;
  CallInfoQuery query;
  if (!query.Query(call))
    return;
  const LINECALLINFO& info = query.Info();
  WCHAR number[kCommandLineChars];
  if ((info.dwCallerIDFlags & LINECALLPARTYID_ADDRESS) && info.dwCallerIDSize != 0)
    query.ReadText(info.dwCallerIDOffset, info.dwCallerIDSize, number, kCommandLineChars);
  else if ((info.dwCalledIDFlags & LINECALLPARTYID_ADDRESS) && info.dwCalledIDSize != 0)
    query.ReadText(info.dwCalledIDOffset, info.dwCalledIDSize, number, kCommandLineChars);
  else
    return;
  LookUpCallerName(number, text);
}

void CallWatcher::LookUpCallerName(const WCHAR* number, WCHAR* text) {
  text[0] = 0;
  WCHAR wanted[kNormalizedNumberChars];
  if (!NormalizePhoneNumber(wanted, number))
    return;
  FindContactName(wanted, text);
  if (!text[0])
    AppendCut(text, number);
}

void CallWatcher::StartProgram(const WCHAR* commandLine) {
  if (!m_programPath[0])
    return;
  PROCESS_INFORMATION process = {};
  WCHAR writable[kCommandLineChars];
  wcscpy(writable, commandLine);
  if (!CreateProcessW(m_programPath, writable, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process))
    return;
  // A later start waits until the program has handed its option to the
  // running instance and ended, or, as the first instance, has taken it
  // and gone idle: so the program sees a call's states in their order.
  WaitForInputIdle(process.hProcess, kHandOverTimeoutMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

void CALLBACK LineCallback(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR, DWORD_PTR) {
  if (instance)
    reinterpret_cast<CallWatcher*>(instance)->OnCallState(device, message, param1);
}
