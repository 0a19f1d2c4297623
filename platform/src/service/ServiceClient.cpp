// The service calls of programs (win/service.h) and the layer's own calls
// (vocel/services.h): requests to the device's service manager.

#include "device/ServiceLock.h"
#include "device/ServiceStarter.h"
#include "ipc/RunFiles.h"
#include "ipc/SocketIo.h"
#include "service/ServiceWire.h"

#include <vocel/services.h>

#include <windows.h>

#include <string>

#include <unistd.h>

namespace platform::service {

namespace {

using ipc::ReadAll;
using ipc::WriteAll;

// A service's _Init may take its time (a line to open); the manager serves
// one request at a time.
constexpr DWORD kAnswerTimeoutMs = 30000;
// The list of a few services; a longer answer is refused.
constexpr uint32_t kMaxTextBytes = 1u << 20;
// Service handles carry this mark, so that they never look like the small
// numbers of other handles.
constexpr uint64_t kHandleMark = 0x5E000000;

std::string SocketPath() {
  std::string folder;
  if (!ipc::EnsureRunSubfolder(kServiceFolder, &folder))
    return std::string();
  return folder + "/" + kSocketName;
}

// One request and its answer. False (with the last error set) when the
// manager cannot be reached; otherwise *reply holds its answer.
bool Call(ServiceCall call, const std::u16string& name, uint64_t handle, ServiceReply* reply,
          std::string* text = nullptr) {
  if (name.size() > kMaxNameChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::string path = SocketPath();
  int connection = path.empty() ? -1 : ipc::ConnectToPeer(path, kAnswerTimeoutMs);
  if (connection < 0) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return false;
  }
  ServiceRequest request = {kServiceMagic, static_cast<uint32_t>(call), handle,
                            static_cast<uint32_t>(name.size()), 0};
  bool answered = WriteAll(connection, &request, sizeof request) &&
                  WriteAll(connection, name.data(), name.size() * sizeof(char16_t)) &&
                  ReadAll(connection, reply, sizeof *reply) && reply->magic == kServiceMagic &&
                  reply->textBytes <= kMaxTextBytes;
  if (answered && reply->textBytes) {
    std::string received(reply->textBytes, '\0');
    answered = ReadAll(connection, &received[0], received.size());
    if (text)
      *text = received;
  }
  close(connection);
  if (!answered) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return false;
  }
  return true;
}

HANDLE HandleOf(const ServiceReply& reply) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<uint64_t>(reply.result) | kHandleMark));
}

uint64_t NumberOf(HANDLE handle) {
  const uint64_t value = reinterpret_cast<uintptr_t>(handle);
  return (value & kHandleMark) == kHandleMark ? value & ~kHandleMark : 0;
}

// The answer's result, or failure with its error.
bool Succeeded(const ServiceReply& reply) {
  if (reply.error == 0)
    return true;
  SetLastError(reply.error);
  return false;
}

std::u16string TextOf(LPCWSTR text) {
  return text ? std::u16string(text) : std::u16string();
}

}  // namespace

}  // namespace platform::service

using namespace platform::service;

// ---- ActivateService ----
HANDLE ActivateService(LPCWSTR lpszDevKey, DWORD) {
  if (!lpszDevKey || !lpszDevKey[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!device::StartServiceManager()) {
    SetLastError(ERROR_SERVICE_NOT_ACTIVE);
    return nullptr;
  }
  ServiceReply reply;
  if (!Call(ServiceCall::Activate, TextOf(lpszDevKey), 0, &reply) || !Succeeded(reply))
    return nullptr;
  return HandleOf(reply);
}

// ---- GetServiceHandle ----
HANDLE GetServiceHandle(LPWSTR szPrefix, LPWSTR szDllName, DWORD* pdwDllBuf) {
  if (!szPrefix || !szPrefix[0] || szDllName || pdwDllBuf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  ServiceReply reply;
  if (!device::ServiceManagerRunning()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (!Call(ServiceCall::GetHandle, TextOf(szPrefix), 0, &reply) || !Succeeded(reply))
    return INVALID_HANDLE_VALUE;
  return HandleOf(reply);
}

// ---- DeregisterService ----
BOOL DeregisterService(HANDLE hDevice) {
  const uint64_t number = NumberOf(hDevice);
  ServiceReply reply;
  if (!number || !device::ServiceManagerRunning()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return Call(ServiceCall::Deregister, std::u16string(), number, &reply) && Succeeded(reply);
}

namespace device {

bool StartServiceManager() {
  return platform::StartDeviceProgram(kManagerProgram, kManagerLock);
}

bool ServiceManagerRunning() {
  return platform::ServiceLock::IsHeld(kManagerLock);
}

int BootServices() {
  ServiceReply reply;
  if (!StartServiceManager() || !Call(ServiceCall::Boot, std::u16string(), 0, &reply) || !Succeeded(reply))
    return -1;
  return static_cast<int>(reply.result);
}

bool ListServices(std::string* lines) {
  lines->clear();
  ServiceReply reply;
  return ServiceManagerRunning() && Call(ServiceCall::List, std::u16string(), 0, &reply, lines) &&
         Succeeded(reply);
}

}  // namespace device
