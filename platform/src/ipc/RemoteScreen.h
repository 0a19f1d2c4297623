// The device tool's end of the screen requests: finding the process whose
// screen is in use, giving it input and taking its screenshot. The process's
// side answers in WindowEndpoint.cpp.
#pragma once

#include "ipc/WindowWire.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform::ipc {

struct ScreenPeer {
  DWORD process = 0;
  std::string socketPath;
};

// The device process that shows windows and was used last (one whose
// windows are all hidden when none shows any), or the given process (when
// not 0) if it has windows. False when there is none.
bool FindScreenPeer(DWORD wantedProcess, ScreenPeer* peer);

// The other device process whose window holds the hot key (key with
// exactly these modifiers). False when none does.
bool FindHotKeyOwner(UINT key, UINT modifiers, ScreenPeer* peer);

WireRequest MakeInputRequest(WireInput action, int64_t first, int64_t second, uint32_t holdMs);
// Sends one input request and waits for its answer: the platform error
// code the peer gave (0 when the input was taken) in *error. False when the
// peer could not be reached.
bool SendInput(const ScreenPeer& peer, const WireRequest& request, const std::vector<char>& payload, DWORD* error);

// The peer's screen, 5-6-5 pixels, top row first.
bool FetchScreen(const ScreenPeer& peer, std::vector<uint16_t>* pixels, int* width, int* height);

}  // namespace platform::ipc
