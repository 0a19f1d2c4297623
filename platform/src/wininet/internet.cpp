// Sessions, connections, options, reading, positions and closing of the HTTP
// client's handles.

#include "text/Utf.h"
#include "wininet/HttpRequest.h"
#include "wininet/InternetConnection.h"
#include "wininet/wininet_private.h"

using platform::ObjectRef;
using platform::wininet::CurlTransfer;
using platform::wininet::Fail;
using platform::wininet::HttpRequest;
using platform::wininet::InternetConnection;
using platform::wininet::InternetHandle;
using platform::wininet::InternetSession;

namespace platform {
namespace wininet {

// Returning FALSE lets a BOOL call fail in one statement. Calls that return a handle or a position
// use it only to set the error and then return their own failure value.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace wininet
}  // namespace platform

namespace {

// Turns a new object into the handle given to the program; a null result already has its last
// error set, so callers return it as it is.
HINTERNET Insert(InternetHandle* object) {
  HINTERNET handle = platform::InsertHandle(object);
  if (handle == nullptr) Fail(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

}  // namespace

// ------------------------------------------------------------ InternetOpenW
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags) {
  DWORD error = 0;
  // Asks for the library before anything is created, so a failure to get it is reported when the
  // session is opened and not by a later request.
  if (CurlTransfer::Library(&error) == nullptr) {
    Fail(error);
    return nullptr;
  }
  InternetSession* session = new (std::nothrow) InternetSession(platform::ToUtf8(agent));
  if (session == nullptr) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return Insert(session);
}

// ------------------------------------------------------------ InternetConnectW
HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context) {
  ObjectRef<InternetHandle> parent(platform::wininet::ReferenceInternetHandle(session, InternetHandle::Type::Session));
  if (!parent) return nullptr;
  if (service != INTERNET_SERVICE_HTTP) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string host;
  // The host must be a bare name, since the port has its own parameter: "example.org:8080" is
  // refused here because a name with a colon has to be an IPv6 address.
  if (!platform::wininet::HostForAddress(serverName, &host)) {
    Fail(ERROR_INTERNET_NAME_NOT_RESOLVED);
    return nullptr;
  }
  if (port == INTERNET_INVALID_PORT_NUMBER) port = INTERNET_DEFAULT_HTTP_PORT;
  InternetConnection* connection = new (std::nothrow)
      InternetConnection(static_cast<InternetSession*>(parent.get()), "http://" + host + ":" + std::to_string(port),
                         platform::ToUtf8(userName), platform::ToUtf8(password));
  if (connection == nullptr) {
    Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return Insert(connection);
}

// ------------------------------------------------------------ InternetSetOptionW
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length) {
  ObjectRef<InternetHandle> object(platform::wininet::ReferenceAnyInternetHandle(handle));
  if (!object) return FALSE;
  // The buffer is checked before the option, so an unknown option with a short buffer reports the
  // length. A longer buffer is accepted, but only its first DWORD is read.
  if (buffer == nullptr || length < sizeof(DWORD)) return Fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
  if (!object->SetTimeout(option, *static_cast<const DWORD*>(buffer))) return Fail(ERROR_INTERNET_INVALID_OPTION);
  return TRUE;
}

// ------------------------------------------------------------ InternetReadFile
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read) {
  // A null buffer is fine when nothing is to be read. The count is set to 0 before the handle is
  // looked up, so it is also defined when the handle turns out to be bad.
  if (read == nullptr || (buffer == nullptr && toRead != 0)) return Fail(ERROR_INVALID_PARAMETER);
  *read = 0;
  ObjectRef<InternetHandle> object(platform::wininet::ReferenceInternetHandle(file, InternetHandle::Type::Request));
  if (!object) return FALSE;
  const DWORD error = static_cast<HttpRequest*>(object.get())->Read(static_cast<BYTE*>(buffer), toRead, read);
  // Bytes that arrived before a failure are the caller's; the failure comes
  // with the next read.
  if (error != 0 && *read == 0) return Fail(error);
  // Also reached without an error and without bytes, so TRUE alone does not mean that data
  // arrived; the caller has to look at the count.
  return TRUE;
}

// ------------------------------------------------------------ InternetSetFilePointer
DWORD InternetSetFilePointer(HINTERNET file, LONG distance, PLONG distanceHigh, DWORD moveMethod,
                             DWORD_PTR context) {
  // Distances are 32 bits only. A pointer to the high half is refused even when it points to 0.
  if (distanceHigh != nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  ObjectRef<InternetHandle> object(platform::wininet::ReferenceInternetHandle(file, InternetHandle::Type::Request));
  if (!object) return INVALID_SET_FILE_POINTER;
  DWORD position = 0;
  const DWORD error = static_cast<HttpRequest*>(object.get())->SetFilePointer(distance, moveMethod, &position);
  if (error != 0) {
    Fail(error);
    return INVALID_SET_FILE_POINTER;
  }
  // 0 is a valid position, the start, so callers must compare with INVALID_SET_FILE_POINTER to
  // notice a failure.
  return position;
}

// ------------------------------------------------------------ InternetCloseHandle
BOOL InternetCloseHandle(HINTERNET handle) {
  // Looking the handle up first means that one the lookup refuses is never passed to
  // CloseHandleEntry. Another thread may still close the same handle between the two steps; the
  // later one then gets ERROR_INVALID_HANDLE.
  ObjectRef<InternetHandle> object(platform::wininet::ReferenceAnyInternetHandle(handle));
  if (!object) return FALSE;
  // A request's OnLastHandleClosed aborts the call that waits on it; that
  // call's reference keeps the object until it returns.
  if (!platform::CloseHandleEntry(handle)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}
