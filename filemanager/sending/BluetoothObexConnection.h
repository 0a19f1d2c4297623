// An OBEX connection over Bluetooth RFCOMM to the object-push service of a
// device address.
#pragma once

#include "filemanager/sending/ObexConnection.h"

class BluetoothObexConnection : public ObexConnection {
 public:
  BluetoothObexConnection(const WCHAR* name, ULONGLONG address) : ObexConnection(name), m_address(address) {}

  BOOL Open() override;
  ULONGLONG GetAddress() const override { return m_address; }

 private:
  ULONGLONG m_address;
};
