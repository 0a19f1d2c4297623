// The Send File(s) dialog and its discovery thread.

#include "filemanager/sending/SendDialog.h"

#include "filemanager/sending/BluetoothObexConnection.h"
#include "filemanager/sending/IrdaObexConnection.h"
#include "filemanager/sending/ObexTransfer.h"
#include "foundation/ResourceStrings.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"

#include <af_irda.h>
#include <ws2bth.h>

#include <cstring>
#include <new>

namespace {

// The pause is a wait on the stop event, so closing the dialog cuts it short. It falls only
// between rounds: four rounds have three pauses.
constexpr DWORD kRoundPauseMs = 1000;
// A search is a few rounds, then it ends and says what it found: a list
// that says "Searching..." for ever tells the user nothing. A round on a
// real radio takes about five seconds.
constexpr int kSearchRounds = 4;
constexpr DWORD kDiscoveryBufferBytes = 16384;
// The Bluetooth inquiry length counts in units of 1.28 seconds, so 4 lets an inquiry run for about
// 5.1 seconds.
constexpr BYTE kInquiryLength = 4;
constexpr BYTE kInquiryResponses = 16;
constexpr int kBorderWidths = 6;
// Characters without the terminator. It must stay one below the size of LastBluetoothDevice::name,
// which is 32, because Send() writes the terminator at this index.
constexpr int kDeviceNameChars = 31;
constexpr char kObexClass[] = "OBEX";
constexpr char kLsapAttribute[] = "IrDA:TinyTP:LsapSel";

// A buffer aligned for the records the socket calls put in it.
struct DiscoveryBuffer {
  alignas(8) BYTE bytes[kDiscoveryBufferBytes];
};

}  // namespace

// The stop event is manual-reset and starts unsignalled. Once set it stays set, so each place
// where the thread tests it sees the stop; an auto-reset event would be used up by the first wait.
SendDialog::SendDialog(HWND parent, BOOL bluetooth)
    : Dialog(IDD_SEND_FILES, parent), m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_bluetooth(bluetooth) {
  TemplateInLayoutUnits();
}

// The thread works on this object and waits on the event, so it has to be gone before the members
// are. A choice that TakeChoice() did not hand out is still owned here and is deleted.
SendDialog::~SendDialog() {
  StopDiscovery();
  delete m_choice;
  if (m_stopEvent)
    CloseHandle(m_stopEvent);
}

// Clearing the member passes ownership to the caller; otherwise the destructor would delete the
// connection being handed out.
ObexConnection* SendDialog::TakeChoice() {
  ObexConnection* choice = m_choice;
  m_choice = nullptr;
  return choice;
}

BOOL SendDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  m_list = GetDlgItem(m_hwnd, IDC_SEND_DEVICE_LIST);
  SetItemBold(IDC_SEND_SELECT_DEVICE);
  InitFullScreen(IDM_SEND_FILES);
  // The password is not used: the list takes its place.
  ShowWindow(GetDlgItem(m_hwnd, IDC_SEND_PASSWORD_LABEL), SW_HIDE);
  ShowWindow(GetDlgItem(m_hwnd, IDC_SEND_PASSWORD), SW_HIDE);

  WCHAR text[kSharedTextBufferChars];
  // This row gets no item data. A zero there is what marks it as "no device" for FindSearchRow(),
  // Send(), AddDevice() and DeleteListed().
  SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResString(IDS_SEND_SEARCHING, text, kSharedTextBufferChars)));
  const LastBluetoothDevice& last = TheLastBluetoothDevice();
  if (m_bluetooth && last.address) {
    // The remembered device is offered before the search finds anything. If the search finds it
    // too, AddDevice() sees the same address and drops the second connection, so this row and its
    // text stay.
    ObexConnection* recent = new (std::nothrow) BluetoothObexConnection(last.name, last.address);
    if (recent) {
      WCHAR recentlyUsed[kSharedTextBufferChars];
      LoadResString(IDS_SEND_RECENTLY_USED, recentlyUsed, kSharedTextBufferChars);
      swprintf(text, kSharedTextBufferChars, u"%s (%s)", last.name, recentlyUsed);
      LRESULT index = SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      SendMessageW(m_list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(recent));
      SendMessageW(m_list, LB_SETCURSEL, index, 0);
    }
  }
  m_thread = CreateThread(nullptr, 0, &SendDialog::DiscoveryThread, this, 0, nullptr);
  Layout();
  return TRUE;
}

void SendDialog::Layout() {
  Dialog::Layout();
  StretchControl(kPlaceRight | kPlaceBottom, kBorderWidths * GetSystemMetrics(SM_CXBORDER),
                 kBorderWidths * GetSystemMetrics(SM_CYBORDER), IDC_SEND_DEVICE_LIST);
}

LRESULT SendDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kAddDeviceMessage) {
    AddDevice(reinterpret_cast<ObexConnection*>(lParam));
    return TRUE;
  }
  if (message == kDiscoveryFailedMessage) {
    ExplainFailedDiscovery();
    return TRUE;
  }
  if (message == kDiscoveryEndedMessage) {
    EndSearch();
    return TRUE;
  }
  // The order matters: once the thread has ended no further connection can reach the list, so
  // DeleteListed() then frees all that the rows still own. Both need the window and its list to
  // exist, hence here and not only in the destructor.
  if (message == WM_DESTROY) {
    StopDiscovery();
    DeleteListed();
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

BOOL SendDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  if (command == IDOK || command == kDoneCommand) {
    Send();
    return TRUE;
  }
  // Signalling already at Cancel gives the thread a head start, which shortens the wait in
  // StopDiscovery().
  if (command == IDCANCEL && m_stopEvent)
    SetEvent(m_stopEvent);
  return Dialog::OnCommand(wParam, lParam);
}

// Takes ownership in every case: the connection ends up as the item data of a new row or is
// deleted. The search runs several rounds, so the same device normally arrives more than once and
// is recognised by its address.
void SendDialog::AddDevice(ObexConnection* connection) {
  if (!connection)
    return;
  const LRESULT count = m_list ? SendMessageW(m_list, LB_GETCOUNT, 0, 0) : 0;
  // A connection without a name has no text to show, so it is treated like one already listed and
  // deleted.
  BOOL listed = !connection->Name();
  for (LRESULT i = 0; i < count && !listed; ++i) {
    auto* entry = reinterpret_cast<ObexConnection*>(SendMessageW(m_list, LB_GETITEMDATA, i, 0));
    listed = entry && entry != reinterpret_cast<ObexConnection*>(LB_ERR) && entry->GetAddress() == connection->GetAddress();
  }
  LRESULT index = listed ? LB_ERR : SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(connection->Name()));
  // Covers both a duplicate and a list box that could not add the row, since LB_ERR and
  // LB_ERRSPACE are both negative.
  if (index < 0) {
    delete connection;
    return;
  }
  SendMessageW(m_list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(connection));
  SendMessageW(m_list, LB_SETCURSEL, index, 0);
}

// Without a transport that can search (no infrared port, a Bluetooth
// radio that is off) the list would say "Searching..." for ever: the user
// is told why and the send ends.
void SendDialog::ExplainFailedDiscovery() {
  WCHAR text[kSharedTextBufferChars];
  WCHAR caption[kSharedTextBufferChars];
  LoadResString(m_bluetooth ? IDS_SEND_NO_BLUETOOTH : IDS_SEND_NO_INFRARED, text, kSharedTextBufferChars);
  LoadResString(IDS_CAPTION_ERROR, caption, kSharedTextBufferChars);
  MessageBoxW(m_hwnd, text, caption, MB_OK | MB_ICONSTOP);
  // Ending with IDCANCEL makes ChooseObexDevice() return 0 without a connection.
  EndDialog(IDCANCEL);
}

// The row without a device: "Searching..." while the search runs.
LRESULT SendDialog::FindSearchRow() const {
  const LRESULT count = m_list ? SendMessageW(m_list, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(m_list, LB_GETITEMDATA, i, 0) == 0)
      return i;
  }
  return LB_ERR;
}

// With devices listed the search row goes; with none it says so, not
// selected, and Send still only beeps.
void SendDialog::EndSearch() {
  const LRESULT row = FindSearchRow();
  if (row < 0)
    return;
  // Must be read before the row is deleted, because deleting rows shifts the indexes and can clear
  // the selection.
  const BOOL selected = SendMessageW(m_list, LB_GETCURSEL, 0, 0) == row;
  SendMessageW(m_list, LB_DELETESTRING, row, 0);
  if (SendMessageW(m_list, LB_GETCOUNT, 0, 0) > 0) {
    if (selected || SendMessageW(m_list, LB_GETCURSEL, 0, 0) < 0)
      SendMessageW(m_list, LB_SETCURSEL, 0, 0);
    return;
  }
  WCHAR text[kSharedTextBufferChars];
  LoadResString(IDS_SEND_NOTHING_FOUND, text, kSharedTextBufferChars);
  SendMessageW(m_list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Moves the selected row's connection into m_choice and ends the dialog. A row without a device
// only beeps.
void SendDialog::Send() {
  const LRESULT index = SendMessageW(m_list, LB_GETCURSEL, 0, 0);
  LRESULT data = index < 0 ? 0 : SendMessageW(m_list, LB_GETITEMDATA, index, 0);
  if (!data || data == LB_ERR) {
    MessageBeep(MB_ICONHAND);
    return;
  }
  m_choice = reinterpret_cast<ObexConnection*>(data);
  SetEvent(m_stopEvent);
  // The row gives up its pointer here. Otherwise DeleteListed() would free the chosen connection
  // when the window is destroyed, before the caller gets it.
  SendMessageW(m_list, LB_SETITEMDATA, index, 0);
  if (m_bluetooth) {
    LastBluetoothDevice& last = TheLastBluetoothDevice();
    // wcsncpy writes no terminator when the name fills the count: a name of 40 characters is cut
    // to 31 and ended by the next line.
    wcsncpy(last.name, m_choice->Name(), kDeviceNameChars);
    last.name[kDeviceNameChars] = 0;
    last.address = m_choice->GetAddress();
  }
  EndDialog(IDOK);
}

// The thread is gone when this returns, and nothing it posted is left in
// the queue: what the list did not take is deleted.
void SendDialog::StopDiscovery() {
  if (m_stopEvent)
    SetEvent(m_stopEvent);
  if (!m_thread)
    return;
  // The thread tests the event only between socket calls, so the wait below can last as long as
  // the call in progress. The window is hidden first so that it does not stand there unresponsive.
  if (m_hwnd)
    ShowWindow(m_hwnd, SW_HIDE);
  PumpMessages();
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  // This blocks the UI thread, so the discovery thread must never send a message to the window,
  // only post. A SendMessageW from there would leave both waiting for each other.
  WaitForSingleObject(m_thread, INFINITE);
  SetCursor(previous);
  CloseHandle(m_thread);
  m_thread = nullptr;
  MSG message;
  // Only this message carries a connection; the other two discovery messages own nothing and need
  // no draining. It runs after the wait, when nothing more can be posted.
  while (m_hwnd && PeekMessageW(&message, m_hwnd, kAddDeviceMessage, kAddDeviceMessage, PM_REMOVE))
    delete reinterpret_cast<ObexConnection*>(message.lParam);
  if (m_stopEvent)
    ResetEvent(m_stopEvent);
}

void SendDialog::DeleteListed() {
  const LRESULT count = m_list ? SendMessageW(m_list, LB_GETCOUNT, 0, 0) : 0;
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT data = SendMessageW(m_list, LB_GETITEMDATA, i, 0);
    if (data && data != LB_ERR) {
      SendMessageW(m_list, LB_SETITEMDATA, i, 0);
      delete reinterpret_cast<ObexConnection*>(data);
    }
  }
}

// --- the discovery thread ---------------------------------------------------------

DWORD WINAPI SendDialog::DiscoveryThread(LPVOID dialog) {
  auto* self = static_cast<SendDialog*>(dialog);
  self->Discover();
  return 0;
}

// Only a first round that fails, or missing look-up functions, leaves rounds at 0 and reports
// failure. If round 1 works and round 2 fails, rounds is 1 and the search counts as ended. A stop
// posts nothing.
void SendDialog::Discover() {
  const SocketFunctions& functions = BoundSocketFunctions();
  const BOOL searches = !m_bluetooth || (functions.lookupBegin && functions.lookupNext && functions.lookupEnd);
  int rounds = 0;
  while (searches && rounds < kSearchRounds && (m_bluetooth ? BluetoothRound() : InfraredRound())) {
    ++rounds;
    if (rounds < kSearchRounds && WaitForSingleObject(m_stopEvent, kRoundPauseMs) == WAIT_OBJECT_0)
      return;
  }
  if (Stopping())
    return;
  // A transport that failed later (the radio went off) keeps what it found.
  PostMessageW(m_hwnd, rounds ? kDiscoveryEndedMessage : kDiscoveryFailedMessage, 0, 0);
}

BOOL SendDialog::Stopping() const {
  return WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0 || !IsWindow(m_hwnd);
}

void SendDialog::Post(ObexConnection* connection) {
  if (!connection)
    return;
  // A stop may still come between the test and the post; StopDiscovery() then deletes the
  // connection from the queue.
  if (Stopping() || !PostMessageW(m_hwnd, kAddDeviceMessage, 0, reinterpret_cast<LPARAM>(connection)))
    delete connection;
}

// FALSE means that no infrared socket could be opened. A round that finds no device still returns
// TRUE and counts.
BOOL SendDialog::InfraredRound() {
  SOCKET irda = socket(AF_IRDA, SOCK_STREAM, 0);
  if (irda == INVALID_SOCKET)
    return FALSE;
  DiscoveryBuffer* devices = new (std::nothrow) DiscoveryBuffer;
  int length = sizeof devices->bytes;
  if (devices && getsockopt(irda, SOL_IRLMP, IRLMP_ENUMDEVICES, reinterpret_cast<char*>(devices->bytes), &length) == 0) {
    const auto* list = reinterpret_cast<const DEVICELIST*>(devices->bytes);
    // The buffer starts with the device count, so 16384 - 4 = 16380 bytes are left for records.
    // The loop stops at this bound even if the count is larger.
    const ULONG fits = (sizeof devices->bytes - sizeof(ULONG)) / sizeof(IRDA_DEVICE_INFO);
    for (ULONG i = 0; i < list->numDevice && i < fits && WaitForSingleObject(m_stopEvent, 1) != WAIT_OBJECT_0; ++i) {
      const IRDA_DEVICE_INFO& device = list->Device[i];
      IAS_QUERY query = {};
      std::memcpy(query.irdaDeviceID, device.irdaDeviceID, sizeof query.irdaDeviceID);
      std::strcpy(query.irdaClassName, kObexClass);
      std::strcpy(query.irdaAttribName, kLsapAttribute);
      int queryLength = sizeof query;
      // A device that does not answer the query for the OBEX class offers no selector to connect
      // to and is passed over.
      if (getsockopt(irda, SOL_IRLMP, IRLMP_IAS_QUERY, reinterpret_cast<char*>(&query), &queryLength) != 0)
        continue;
      // The device name may fill its field without a terminator; the extra zero byte ends it.
      char name[sizeof device.irdaDeviceName + 1] = {};
      std::memcpy(name, device.irdaDeviceName, sizeof device.irdaDeviceName);
      WCHAR wideName[kDeviceNameChars + 1] = {};
      MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, kDeviceNameChars);
      Post(new (std::nothrow) IrdaObexConnection(wideName, device.irdaDeviceID,
                                                 static_cast<DWORD>(query.irdaAttribute.irdaAttribInt)));
    }
  }
  delete devices;
  closesocket(irda);
  return TRUE;
}

BOOL SendDialog::BluetoothRound() {
  const SocketFunctions& functions = BoundSocketFunctions();
  BTH_QUERY_DEVICE inquiry = {LAP_GIAC_VALUE, kInquiryLength, kInquiryResponses};
  BLOB blob = {sizeof inquiry, reinterpret_cast<BYTE*>(&inquiry)};
  WSAQUERYSETW query = {};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  query.lpBlob = &blob;
  HANDLE lookup = nullptr;
  // Only a look-up that cannot begin fails the round. From here on each path reaches lookupEnd.
  if (functions.lookupBegin(&query, LUP_CONTAINERS, &lookup) != 0)
    return FALSE;
  DiscoveryBuffer* results = new (std::nothrow) DiscoveryBuffer;
  while (results && !Stopping()) {
    // Set anew on each pass, because the call can overwrite it with the size it needs.
    DWORD length = sizeof results->bytes;
    auto* found = reinterpret_cast<WSAQUERYSETW*>(results->bytes);
    if (functions.lookupNext(lookup, LUP_RETURN_NAME | LUP_RETURN_ADDR, &length, found) != 0)
      break;
    if (!found->dwNumberOfCsAddrs || !found->lpcsaBuffer || !found->lpcsaBuffer[0].RemoteAddr.lpSockaddr)
      continue;
    SOCKADDR_BTH address;
    std::memcpy(&address, found->lpcsaBuffer[0].RemoteAddr.lpSockaddr, sizeof address);
    Post(new (std::nothrow) BluetoothObexConnection(found->lpszServiceInstanceName, address.btAddr));
  }
  delete results;
  functions.lookupEnd(lookup);
  return TRUE;
}

int ChooseObexDevice(BOOL bluetooth, ObexConnection** connection, HWND owner, WCHAR* name) {
  *connection = nullptr;
  SendDialog dialog(owner, bluetooth);
  if (dialog.DoModal() != IDOK)
    return 0;
  *connection = dialog.TakeChoice();
  if (!*connection)
    return 0;
  // The dialog no longer owns the connection, so it outlives the dialog object and is the caller's
  // to delete. The name is cut to 259 characters and the terminator.
  wcsncpy(name, (*connection)->Name() ? (*connection)->Name() : u"", MAX_PATH - 1);
  name[MAX_PATH - 1] = 0;
  return 1;
}
