// The device's simulated Bluetooth: the stack's marker, the radio through
// BthGetMode/BthSetMode, discovery through the look-ups, RFCOMM connects to
// the peers' receivers, and infrared reported absent.

#include "bluetooth/ObexReceiver.h"
#include "platform/ProcessProbe.h"
#include "support/DeviceTool.h"
#include "support/Sanitizers.h"

#include <af_irda.h>
#include <bthutil.h>
#include <winsock.h>
#include <ws2bth.h>

#include <gtest/gtest.h>
#include <vocel/bluetooth.h>
#include <vocel/device.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Addresses are plain numbers with the first written byte highest: the tool lists this one as
// 0010C6A1B2C3, twelve digits with the leading zeros kept, and the listings below compare with
// that text.
constexpr uint64_t kPhone = 0x0010C6A1B2C3;
constexpr uint64_t kLaptop = 0x00224455AA01;

// Only the name and address are set, so the peer keeps the defaults that the tool lists as accept
// and 67108864. A failed ASSERT_TRUE leaves this helper alone; the calling test runs on.
void AddPeer(const std::string& name, uint64_t address) {
  device::BluetoothPeer peer;
  peer.name = name;
  peer.address = address;
  std::string reason;
  ASSERT_TRUE(device::AddBluetoothPeer(peer, &reason)) << reason;
}

// Every device one look-up finds, as name and address.
std::vector<std::pair<std::u16string, uint64_t>> Discover() {
  std::vector<std::pair<std::u16string, uint64_t>> found;
  WSAQUERYSETW query = {};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  HANDLE lookup = nullptr;
  // A look-up that cannot begin gives an empty list, just as one that finds nobody does. No other
  // call follows the failure, so the caller can still read its reason with WSAGetLastError.
  if (WSALookupServiceBeginW(&query, LUP_CONTAINERS, &lookup) != 0)
    return found;
  // The bytes are read as a WSAQUERYSETW, which holds pointers, and a plain byte array would not
  // promise their alignment.
  alignas(8) BYTE buffer[1024];
  auto* result = reinterpret_cast<WSAQUERYSETW*>(buffer);
  DWORD length = sizeof buffer;
  while (WSALookupServiceNextW(lookup, LUP_RETURN_NAME | LUP_RETURN_ADDR, &length, result) == 0) {
    auto* address = reinterpret_cast<SOCKADDR_BTH*>(result->lpcsaBuffer[0].RemoteAddr.lpSockaddr);
    // The pair takes its own copy of the name, because the next round writes over the buffer.
    found.emplace_back(result->lpszServiceInstanceName, address->btAddr);
    // The length goes both ways: room offered on the way in, possibly changed on the way out. It
    // has to name the whole buffer again before each call.
    length = sizeof buffer;
  }
  // The loop stops at any failure, so this check is what tells the end of the list from a look-up
  // that broke off halfway.
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSA_E_NO_MORE));
  EXPECT_EQ(WSALookupServiceEnd(lookup), 0);
  return found;
}

// Only the family and the address are filled in; the service class and the port stay zero. The
// result is connect's own, 0 or SOCKET_ERROR.
int ConnectTo(SOCKET s, uint64_t address) {
  SOCKADDR_BTH target = {};
  target.addressFamily = AF_BTH;
  target.btAddr = address;
  return connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target);
}

// Each test starts with the stack present, also after one that removed it. The radio's mode is not
// touched here, so a test that looks up or connects must first set BTH_CONNECTABLE itself.
class Bluetooth : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device::SetBluetoothStack(true)); }
};

TEST_F(Bluetooth, TheRadioIsTheDevicesAndKeepsItsMode) {
  // Starts as neither of the modes expected below, so a BthGetMode that returned 0 without writing
  // anything would be noticed.
  DWORD mode = 7;
  ASSERT_EQ(BthGetMode(&mode), 0);
  EXPECT_EQ(mode, BTH_POWER_OFF) << "a new device's radio is off";
  ASSERT_EQ(BthSetMode(BTH_CONNECTABLE), 0);
  ASSERT_EQ(BthGetMode(&mode), 0);
  EXPECT_EQ(mode, BTH_CONNECTABLE);
  // The mode goes both ways between this process and the tool: set here and read there, then
  // switched off there and read here. A mode kept inside one process would fail one of the two.
  EXPECT_EQ(testing_support::RunDeviceTool({"bt", "radio"}).output, "on\n");
  EXPECT_EQ(testing_support::RunDeviceTool({"bt", "radio", "off"}).exitCode, 0);
  ASSERT_EQ(BthGetMode(&mode), 0);
  EXPECT_EQ(mode, BTH_POWER_OFF);
  // The error is the return value itself, not something to fetch with WSAGetLastError.
  EXPECT_EQ(BthSetMode(9), ERROR_INVALID_PARAMETER);
}

TEST_F(Bluetooth, WithoutTheStackNothingAnswers) {
  ASSERT_TRUE(device::SetBluetoothStack(false));
  DWORD mode = 0;
  EXPECT_NE(BthGetMode(&mode), 0);
  // Without the stack not even a socket can be made. With the stack present and the radio off, the
  // socket is made and only the connect fails.
  EXPECT_EQ(socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENETDOWN));
}

TEST_F(Bluetooth, DiscoveryFindsThePeersWhileTheRadioIsOn) {
  AddPeer("Phone", kPhone);
  // The tool takes the name as UTF-8, where C3 A9 is one letter, and the look-up must give it back
  // as the single UTF-16 unit 00E9. The address is given with colons here but listed without them.
  ASSERT_EQ(testing_support::RunDeviceTool({"bt", "peer", "add", "Laptop \xC3\xA9t\xC3\xA9", "00:22:44:55:AA:01"}).exitCode, 0);
  EXPECT_TRUE(Discover().empty()) << "the radio is off";
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENETDOWN));

  ASSERT_EQ(BthSetMode(BTH_CONNECTABLE), 0);
  const std::vector<std::pair<std::u16string, uint64_t>> expected = {{u"Phone", kPhone}, {u"Laptop \u00E9t\u00E9", kLaptop}};
  // Comparing whole vectors also fixes the order: peers come in the order they were added.
  EXPECT_EQ(Discover(), expected);
  EXPECT_EQ(testing_support::RunDeviceTool({"bt", "peers"}).output,
            "0010C6A1B2C3\taccept\t67108864\tPhone\n00224455AA01\taccept\t67108864\tLaptop \xC3\xA9t\xC3\xA9\n");
}

TEST_F(Bluetooth, ALookupTellsTheSizeItNeeds) {
  AddPeer("Phone", kPhone);
  ASSERT_EQ(BthSetMode(BTH_CONNECTABLE), 0);
  WSAQUERYSETW query = {};
  query.dwNameSpace = NS_BTH;
  HANDLE lookup = nullptr;
  // The flags are 0, so LUP_CONTAINERS is missing and no look-up starts.
  EXPECT_EQ(WSALookupServiceBeginW(&query, 0, &lookup), SOCKET_ERROR) << "only container look-ups";
  ASSERT_EQ(WSALookupServiceBeginW(&query, LUP_CONTAINERS, &lookup), 0);
  alignas(8) BYTE buffer[512];
  // Sixteen bytes cannot hold even the fixed record. The failed call must put the size it needs
  // into length, and the second call offers exactly that much.
  DWORD length = 16;
  EXPECT_EQ(WSALookupServiceNextW(lookup, 0, &length, reinterpret_cast<WSAQUERYSETW*>(buffer)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEFAULT));
  // Strictly greater, because the name and the address need room beyond the record itself.
  ASSERT_GT(length, sizeof(WSAQUERYSETW));
  ASSERT_LE(length, sizeof buffer);
  // The same handle must still deliver the phone: a call that failed for lack of room may not skip
  // the peer it could not store.
  EXPECT_EQ(WSALookupServiceNextW(lookup, 0, &length, reinterpret_cast<WSAQUERYSETW*>(buffer)), 0);
  EXPECT_EQ(WSALookupServiceEnd(lookup), 0);
  EXPECT_EQ(WSALookupServiceEnd(lookup), SOCKET_ERROR) << "a handle ends once";
}

TEST_F(Bluetooth, ConnectsOnlyToAPeerWhileTheRadioIsOn) {
  AddPeer("Phone", kPhone);
  SOCKET s = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  ASSERT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(ConnectTo(s, kPhone), SOCKET_ERROR) << "the radio is off";
  ASSERT_EQ(BthSetMode(BTH_CONNECTABLE), 0);
  // The laptop is not added in this test, so with the radio on the address itself is what fails.
  // The same socket then connects to the phone, which shows that two failed connects do not use it
  // up.
  EXPECT_EQ(ConnectTo(s, kLaptop), SOCKET_ERROR) << "nobody there";
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEHOSTUNREACH));
  ASSERT_EQ(ConnectTo(s, kPhone), 0);

  // The receiver answers a connect packet with its own.
  const char connectPacket[] = {'\x80', 0, 7, 0x10, 0, 4, 0};
  ASSERT_EQ(send(s, connectPacket, sizeof connectPacket, 0), static_cast<int>(sizeof connectPacket));
  char reply[7];
  int got = 0;
  // A stream may deliver the seven bytes in pieces, so they are gathered until complete. A count
  // of 0 (closed) or below (failed) ends the test instead of looping for ever.
  while (got < 7) {
    int count = recv(s, reply + got, sizeof reply - got, 0);
    ASSERT_GT(count, 0);
    got += count;
  }
  // Where char is signed, A0 would be read as -96 and never equal 0xA0, hence the cast to BYTE.
  EXPECT_EQ(static_cast<BYTE>(reply[0]), 0xA0);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAENOTSOCK));
}

TEST_F(Bluetooth, ASilentPeerEndsAReceiveByItsTimeOut) {
  device::BluetoothPeer peer;
  peer.name = "Mute";
  peer.address = kPhone;
  // The connect still succeeds with such a peer; it just never sends, so only the time limit can
  // end the receive.
  peer.behaviour = device::PeerBehaviour::Silent;
  std::string reason;
  ASSERT_TRUE(device::AddBluetoothPeer(peer, &reason)) << reason;
  ASSERT_EQ(BthSetMode(BTH_CONNECTABLE), 0);
  SOCKET s = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  ASSERT_EQ(ConnectTo(s, kPhone), 0);
  // The option takes its milliseconds as a DWORD passed by address, so the size given must be that
  // of the DWORD.
  const DWORD limit = 50;
  ASSERT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit), 0);
  char byte;
  EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAETIMEDOUT));
  closesocket(s);
}

using platform_tests::CloseRaw;
using platform_tests::ConnectRaw;

// The socket on which the Bluetooth process takes requests. The tests use it to occupy that
// process with idle connections and to find out which process it is.
std::string ControlSocket() {
  return device::RunFolder() + "/bluetooth/control.sock";
}

using platform_tests::ProcessStatus;

// Requesters that connect and say nothing: the requests of others are
// answered at once all the same, also when more of them wait than are read
// at once.
TEST_F(Bluetooth, SilentRequestersHoldUpNobody) {
  AddPeer("Phone", kPhone);
  std::vector<int> silent;
  // Not every connection has to succeed, but at least eight must stand, or the rounds below would
  // prove nothing about waiting requesters.
  for (int i = 0; i < 24; ++i) {
    int connection = ConnectRaw(ControlSocket());
    if (connection >= 0)
      silent.push_back(connection);
  }
  ASSERT_GE(silent.size(), 8u);
  for (int round = 0; round < 3; ++round) {
    std::vector<device::BluetoothPeer> peers;
    std::string reason;
    EXPECT_TRUE(device::ListBluetoothPeers(&peers, &reason)) << reason;
    EXPECT_EQ(peers.size(), 1u);
  }
  // Closed only now, so that every round ran with the silent connections still open.
  for (int connection : silent)
    CloseRaw(connection);
}

// A flood of connections to a peer, under an address-space limit that
// leaves room for a few threads' stacks: the process serves a bounded
// number of receivers, refuses the rest, never dies of a thread that cannot
// start, and goes on answering.
TEST_F(Bluetooth, AFloodOfConnectionsIsBoundedAndTheProcessLives) {
  AddPeer("Phone", kPhone);
  ASSERT_EQ(BthSetMode(BTH_CONNECTABLE), 0);
  const pid_t process = platform_tests::ListeningProcess(ControlSocket());
  ASSERT_GT(process, 0);
  const long baseThreads = ProcessStatus(process, "Threads");
  rlimit previous = {};
  rlimit tight = {};
  ASSERT_EQ(prlimit(process, RLIMIT_AS, nullptr, &previous), 0);
  // VmSize counts in kilobytes and the limit in bytes. With 100000 kB in use, the limit is (100000
  // + 24576) * 1024 = 127565824 bytes, which leaves 24 MB to grow.
  tight.rlim_cur = static_cast<rlim_t>(ProcessStatus(process, "VmSize") + 24 * 1024) * 1024;
  // The hard limit stays as it was: once lowered, an unprivileged process could not raise it
  // again.
  tight.rlim_max = previous.rlim_max;
  // A sanitizer's own mappings need room that such a limit does not leave.
  if (!testing_support::kSanitizedBuild) {
    ASSERT_EQ(prlimit(process, RLIMIT_AS, &tight, nullptr), 0);
  }

  std::vector<int> flood;
  long mostThreads = 0;
  for (int i = 0; i < 300; ++i) {
    int connection = ConnectRaw(device::BluetoothPeerSocket(kPhone));
    if (connection >= 0)
      flood.push_back(connection);
    // Sampled after each attempt, since the peak may have passed by the end of the flood.
    mostThreads = std::max(mostThreads, ProcessStatus(process, "Threads"));
  }
  // Signal 0 delivers nothing and only asks whether the process exists.
  EXPECT_EQ(kill(process, 0), 0) << "the Bluetooth process died";
  // A receiver counts itself out just before its thread ends, so a new one
  // may start while the old thread is still being taken down: one more
  // thread than receivers can be seen for that moment.
  EXPECT_LE(mostThreads, baseThreads + static_cast<long>(platform::bluetooth::kMaxReceivers) + 1);
  std::vector<device::BluetoothPeer> peers;
  std::string reason;
  EXPECT_TRUE(device::ListBluetoothPeers(&peers, &reason)) << reason;
  // An answered request alone could come from a successor that was started after a crash; the same
  // process id rules that out.
  EXPECT_EQ(platform_tests::ListeningProcess(ControlSocket()), process) << "answered by a new process";
  for (int connection : flood)
    CloseRaw(connection);
  prlimit(process, RLIMIT_AS, &previous, nullptr);

  // Once the flood is gone (its receivers have ended), a sender is served
  // again.
  for (int wait = 0; wait < 1000 && ProcessStatus(process, "Threads") > baseThreads; ++wait)
    Sleep(10);
  // The wait above gives up after about 1000 * 10 ms and goes on regardless; a process still full
  // then shows up in the checks below.
  SOCKET s = socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM);
  ASSERT_EQ(ConnectTo(s, kPhone), 0);
  const char connectPacket[] = {'\x80', 0, 7, 0x10, 0, 4, 0};
  ASSERT_EQ(send(s, connectPacket, sizeof connectPacket, 0), static_cast<int>(sizeof connectPacket));
  char code = 0;
  EXPECT_EQ(recv(s, &code, 1, 0), 1);
  EXPECT_EQ(static_cast<BYTE>(code), 0xA0);
  closesocket(s);
}

TEST_F(Bluetooth, InfraredHasNoTransport) {
  // The address family itself is refused, with another error than the WSAENETDOWN of a missing
  // Bluetooth stack.
  EXPECT_EQ(socket(AF_IRDA, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEAFNOSUPPORT));
}

TEST_F(Bluetooth, TheSocketLibraryAndTheRadioLibraryExportByName) {
  HMODULE sockets = LoadLibraryW(u"ws2.dll");
  HMODULE radio = LoadLibraryW(u"BthUtil.dll");
  ASSERT_NE(sockets, nullptr);
  ASSERT_NE(radio, nullptr);
  // A program that finds the functions at run time must reach the very ones that this test is
  // linked with, so the addresses are compared, not just checked for null.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddressW(sockets, u"WSALookupServiceNextW")),
            reinterpret_cast<void*>(&WSALookupServiceNextW));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddressW(radio, u"BthSetMode")), reinterpret_cast<void*>(&BthSetMode));
  FreeLibrary(sockets);
  FreeLibrary(radio);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct PeerRefusal {
  const char* label;
  std::vector<std::string> arguments;
};

class BluetoothPeerRefusal : public Bluetooth, public testing::WithParamInterface<PeerRefusal> {};

TEST_P(BluetoothPeerRefusal, LeavesThePeersAsTheyWere) {
  // The phone is there first: the SameName and SameAddress cases need something to clash with, and
  // the listing something to keep.
  AddPeer("Phone", kPhone);
  std::vector<std::string> arguments = {"bt", "peer", "add"};
  // For SameName this runs "bt peer add Phone 00224455AA01".
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  EXPECT_EQ(testing_support::RunDeviceTool(arguments).exitCode, 1);
  EXPECT_EQ(testing_support::RunDeviceTool({"bt", "peers"}).output, "0010C6A1B2C3\taccept\t67108864\tPhone\n");
}

// Each case spoils one argument and keeps the others acceptable, so the refusal can be put down to
// that one. SameName, for example, brings an unused address, and ShortAddress has ten digits
// instead of twelve.
INSTANTIATE_TEST_SUITE_P(
    Peers, BluetoothPeerRefusal,
    testing::Values(PeerRefusal{"SameName", {"Phone", "00224455AA01"}},
                    PeerRefusal{"SameAddress", {"Other", "0010C6A1B2C3"}},
                    PeerRefusal{"ShortAddress", {"Other", "0010C6A1B2"}},
                    PeerRefusal{"ZeroAddress", {"Other", "000000000000"}},
                    PeerRefusal{"NameOverTwoLines", {"Two\nlines", "00224455AA01"}},
                    PeerRefusal{"ControlCharacter", {"Tab\there", "00224455AA01"}},
                    PeerRefusal{"UnknownBehaviour", {"Other", "00224455AA01", "rude"}},
                    PeerRefusal{"BadStorageSize", {"Other", "00224455AA01", "accept", "12X"}}),
    [](const testing::TestParamInfo<PeerRefusal>& info) { return std::string(info.param.label); });

}  // namespace
