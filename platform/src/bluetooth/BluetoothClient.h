// Requests to the device's Bluetooth process from any program of the device.
#pragma once

#include <vocel/bluetooth.h>

#include <string>
#include <vector>

namespace platform::bluetooth {

// Sends one request line (starting the process when none runs); the
// answer's data after "ok", or false with the reason.
bool Ask(const std::string& request, std::string* data, std::string* reason);

// The peers in the text form of the answers ("ADDRESS\tBEHAVIOUR\tNAME" lines).
bool ParsePeers(const std::string& data, std::vector<device::BluetoothPeer>* peers);

// The devices an inquiry finds: the peers while the radio is on; false
// (the radio is off, or no process) otherwise.
bool Inquire(std::vector<device::BluetoothPeer>* peers);

}  // namespace platform::bluetooth
