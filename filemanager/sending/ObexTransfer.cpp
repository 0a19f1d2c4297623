// OBEX sending: the device step, the per-file send and the end.

#include "filemanager/sending/ObexTransfer.h"

#include "filemanager/operations/CommandState.h"
#include "filemanager/operations/FileOp.h"
#include "filemanager/sending/ObexConnection.h"
#include "filemanager/dialogs/ProgressMsg.h"
#include "filemanager/sending/SendDialog.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <bthutil.h>

namespace {

constexpr WCHAR kSocketsLibraryPath[] = u"\\Windows\\ws2.dll";
constexpr WCHAR kSocketsLibrary[] = u"ws2.dll";
constexpr WCHAR kRadioLibrary[] = u"BthUtil.dll";
constexpr DWORD kObexBodyBytes = 1024;

int bluetoothSockets = -1;  // -1 not asked yet

SocketFunctions socketFunctions = {&WSAStartup, &WSACleanup, nullptr, nullptr, nullptr};
HMODULE socketsLibrary = nullptr;

// The radio through BthUtil.dll, loaded while needed.
struct Radio {
  HMODULE library = nullptr;
  int (*getMode)(DWORD*) = nullptr;
  int (*setMode)(DWORD) = nullptr;
  BOOL modeKept = FALSE;
  DWORD keptMode = 0;
} radio;

LastBluetoothDevice lastDevice = {u"", 0};

template <typename Function>
void Find(HMODULE library, const WCHAR* name, Function* function) {
  *function = reinterpret_cast<Function>(GetProcAddressW(library, name));
}

void BindSocketFunctions() {
  if (socketsLibrary)
    return;
  HMODULE library = LoadLibraryW(kSocketsLibrary);
  if (!library)
    return;
  SocketFunctions found = {};
  Find(library, u"WSAStartup", &found.startup);
  Find(library, u"WSACleanup", &found.cleanup);
  if (!found.startup || !found.cleanup) {
    FreeLibrary(library);
    return;
  }
  Find(library, u"WSALookupServiceBeginW", &found.lookupBegin);
  Find(library, u"WSALookupServiceNextW", &found.lookupNext);
  Find(library, u"WSALookupServiceEnd", &found.lookupEnd);
  socketFunctions = found;
  socketsLibrary = library;
}

void UnbindSocketFunctions() {
  socketFunctions = {&WSAStartup, &WSACleanup, nullptr, nullptr, nullptr};
  if (socketsLibrary)
    FreeLibrary(socketsLibrary);
  socketsLibrary = nullptr;
}

void ReleaseRadioLibrary() {
  if (radio.library)
    FreeLibrary(radio.library);
  radio = Radio();
}

// Switches the radio on for the transfer; TRUE when it is on or nothing can
// be done about it (no stack, no radio library).
BOOL SwitchRadioOn() {
  if (!BluetoothSocketsAvailable())
    return TRUE;
  if (!radio.library) {
    radio.library = LoadLibraryW(kRadioLibrary);
    if (radio.library) {
      Find(radio.library, u"BthGetMode", &radio.getMode);
      Find(radio.library, u"BthSetMode", &radio.setMode);
    }
  }
  if (!radio.getMode || !radio.setMode)
    return TRUE;
  DWORD mode = 0;
  if (radio.getMode(&mode) != 0)
    return FALSE;
  radio.modeKept = TRUE;
  radio.keptMode = mode;
  if (mode != BTH_POWER_OFF)
    return TRUE;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  BOOL on = radio.setMode(BTH_CONNECTABLE) == 0;
  SetCursor(previous);
  return on;
}

void RestoreRadio() {
  if (radio.modeKept && radio.keptMode == BTH_POWER_OFF && radio.setMode)
    radio.setMode(BTH_POWER_OFF);
  ReleaseRadioLibrary();
}

// The boxes of a transfer belong to the progress window while there is one.
HWND BoxOwner(const CommandState& state) {
  return state.progressWindow ? state.progressWindow : state.owner;
}

void ReportCannotConnect(const CommandState& state) {
  ShowMessageBox(BoxOwner(state), MB_OK | MB_ICONSTOP, IDS_CAPTION_ERROR, IDS_OBEX_CANNOT_CONNECT);
}

ObexConnection* ConnectionOf(const CommandState& state) {
  return static_cast<ObexConnection*>(state.obexConnection);
}

}  // namespace

const SocketFunctions& BoundSocketFunctions() {
  return socketFunctions;
}

BOOL BluetoothSocketsAvailable() {
  if (bluetoothSockets < 0)
    bluetoothSockets = GetFileAttributesW(kSocketsLibraryPath) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
  return bluetoothSockets;
}

void ForgetBluetoothSocketsAvailable() {
  bluetoothSockets = -1;
  lastDevice = {u"", 0};
}

LastBluetoothDevice& TheLastBluetoothDevice() {
  return lastDevice;
}

int ObexPrepare(CommandState& state, HWND owner, WCHAR* deviceName, BOOL bluetooth) {
  if (bluetooth && !SwitchRadioOn()) {
    WCHAR text[kSharedTextBufferChars];
    LoadResString(IDS_BLUETOOTH_ACTIVATION_FAILED, text, kSharedTextBufferChars);
    if (MessageBoxW(owner, text, u"", MB_YESNO | MB_ICONSTOP) == IDYES) {
      bluetoothSockets = 0;
      RestoreRadio();
      return 0;
    }
  }
  BindSocketFunctions();
  WSADATA data;
  ObexConnection* connection = nullptr;
  if (socketFunctions.startup(MAKEWORD(2, 2), &data) == 0) {
    if (ChooseObexDevice(bluetooth, &connection, owner, deviceName) && connection) {
      state.obexConnection = connection;
      HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      BOOL open = connection->Open();
      SetCursor(previous);
      if (open)
        return 1;
      ReportCannotConnect(state);
      return 0;  // the connection goes at the operation's end
    }
    socketFunctions.cleanup();
  }
  RestoreRadio();
  UnbindSocketFunctions();
  return 0;
}

void ObexClose(CommandState& state) {
  ObexConnection* connection = ConnectionOf(state);
  if (!connection)
    return;
  delete connection;
  state.obexConnection = nullptr;
  socketFunctions.cleanup();
  UnbindSocketFunctions();
  RestoreRadio();
}

namespace {

// The size of the open file, all 64 bits of it: OBEX sends no length here,
// so a file of 4 GB or more goes whole, body packet after body packet.
ULONGLONG FileSizeOf(HANDLE file, const WCHAR* path) {
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
    return GetFileSizeByName(path);
  const ULONGLONG size = static_cast<ULONGLONG>(high) << 32 | low;
  return size ? size : GetFileSizeByName(path);
}

// The file bar counts in units that keep its range within 32 bits.
struct FileBarScale {
  explicit FileBarScale(ULONGLONG size) {
    while ((size >> shift) > 0x7FFFFFFFull)
      ++shift;
  }
  DWORD Units(ULONGLONG bytes) const { return static_cast<DWORD>(bytes >> shift); }
  int shift = 0;
};

// A reply is awaited: the progress window gets its messages (its Cancel
// among them), and a Cancel ends the wait.
BOOL KeepWaitingUnlessCancelled(void* context) {
  FileOp* operation = static_cast<FileOp*>(context);
  return !operation->StepTotal(0, 1);
}

// Hands the connection a waiter while the operation sends through it.
class WaiterScope {
 public:
  WaiterScope(ObexConnection* connection, FileOp& operation) : m_connection(connection) {
    if (operation.State().progressWindow)
      m_connection->SetWaiter(KeepWaitingUnlessCancelled, &operation);
  }
  ~WaiterScope() { m_connection->SetWaiter(nullptr, nullptr); }
  WaiterScope(const WaiterScope&) = delete;
  WaiterScope& operator=(const WaiterScope&) = delete;

 private:
  ObexConnection* m_connection;
};

// The open file as one object: its name, then its body. 1 go on, 0 stop
// (the cancelled flag is then set). A Cancel while a reply is awaited ends
// the object at once, without an error box.
int SendObject(FileOp& operation, ObexConnection* connection, HANDLE file, const WCHAR* path) {
  CommandState& state = operation.State();
  const ULONGLONG size = FileSizeOf(file, path);
  WaiterScope waiter(connection, operation);
  if (!connection->SendName(path)) {
    if (!state.cancelled)
      ReportCannotConnect(state);
    state.cancelled = 1;
    return 0;
  }
  DWORD chunk = state.copyBufferSize < kObexBodyBytes ? state.copyBufferSize : kObexBodyBytes;
  if (chunk > connection->BodyLimit())
    chunk = connection->BodyLimit();
  const BOOL fileBar = state.twoBars && size > chunk;
  const FileBarScale scale(size);
  if (state.progressWindow) {
    operation.SendProgress(kProgressSetFileRange, fileBar ? 0 : kFileBarFull, fileBar ? scale.Units(size) : kFileBarFull);
    operation.SendProgress(kProgressRestartSpeed, 0, 0);
  }
  ULONGLONG sent = 0;
  BOOL failed = FALSE;
  // An empty file still ends its object with an empty end-of-body packet.
  for (BOOL first = TRUE; !state.cancelled; first = FALSE) {
    DWORD read = 0;
    if (!ReadFile(file, state.copyBuffer, chunk, &read, nullptr) || (!read && !(first && size == 0)))
      break;
    BOOL last = sent + read >= size;
    if (!connection->SendBody(state.copyBuffer, read, last)) {
      failed = !state.cancelled;
      break;
    }
    const DWORD unitsBefore = scale.Units(sent);
    sent += read;
    operation.StepTotal(read, 1);
    if (fileBar && !state.cancelled &&
        operation.SendProgress(kProgressStepFile, scale.Units(sent) - unitsBefore, 1))
      state.cancelled = 1;
    operation.SendProgress(kProgressAddBytes, read, 0);
    if (last)
      return state.cancelled ? 0 : 1;
  }
  if (!failed && state.cancelled)
    return 0;
  ShowMessageBox(BoxOwner(state), MB_OK | MB_ICONSTOP, IDS_CAPTION_ERROR, IDS_OBEX_SEND_FAILED, path);
  state.cancelled = 1;
  return 0;
}

}  // namespace

int ObexSendFile(FileOp& operation, const WCHAR* path) {
  CommandState& state = operation.State();
  ObexConnection* connection = ConnectionOf(state);
  if (!connection || !connection->IsOpen() || !state.copyBuffer)
    return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return 0;
  const int result = SendObject(operation, connection, file, path);
  CloseHandle(file);
  return result;
}
