// An OBEX connection over infrared to a device's OBEX service, reached by
// its LSAP selector.
#pragma once

#include "filemanager/sending/ObexConnection.h"

#include <cstring>

class IrdaObexConnection : public ObexConnection {
 public:
  IrdaObexConnection(const WCHAR* name, const BYTE deviceId[4], DWORD selector) : ObexConnection(name), m_selector(selector) {
    std::memcpy(m_deviceId, deviceId, sizeof m_deviceId);
  }

  BOOL Open() override;
  // The device id, high word 0.
  ULONGLONG GetAddress() const override;

 private:
  DWORD m_selector;
  BYTE m_deviceId[4];
};
