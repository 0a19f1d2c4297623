// Requests: opening, sending and the response's headers.

#include <cstring>

#include "text/Utf.h"
#include "wininet/HttpRequest.h"
#include "wininet/wininet_private.h"

using platform::ObjectRef;
using platform::wininet::CurlTransfer;
using platform::wininet::Fail;
using platform::wininet::HttpRequest;
using platform::wininet::InternetConnection;
using platform::wininet::InternetHandle;

namespace {

// Compares one character more than expected holds, its terminator, so "GETS" is not taken for
// "GET". Case counts: "get" does not match.
bool IsText(LPCWSTR text, const char16_t* expected) {
  return text != nullptr && std::char_traits<char16_t>::compare(text, expected, std::char_traits<char16_t>::length(expected) + 1) == 0;
}

// The verb and version as the request line carries them; false for others.
bool ReadRequestLine(LPCWSTR verb, LPCWSTR version, CurlTransfer::Target* target) {
  // A null verb or version is accepted and leaves its flag false, just as GET and HTTP/1.1 do.
  if (verb != nullptr && !IsText(verb, u"GET") && !IsText(verb, u"HEAD")) return false;
  if (version != nullptr && !IsText(version, u"HTTP/1.1") && !IsText(version, u"HTTP/1.0")) return false;
  target->headOnly = IsText(verb, u"HEAD");
  target->http10 = IsText(version, u"HTTP/1.0");
  return true;
}

// The answer of HttpQueryInfoW: a number (DWORD) or text in UTF-16 with its
// terminator; *length is in bytes, the terminator not counted.
BOOL CopyInfo(const std::string& value, bool asNumber, LPVOID buffer, LPDWORD length) {
  if (asNumber) {
    unsigned long long number = 0;
    // The stored value may have up to 64 bits, but the answer is a DWORD, so a larger number is
    // refused rather than cut off.
    if (!platform::wininet::ResponseHeaders::ParseNumber(value, &number) || number > 0xFFFFFFFFull)
      return Fail(ERROR_HTTP_INVALID_HEADER);
    if (*length < sizeof(DWORD)) {
      *length = sizeof(DWORD);
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    *static_cast<DWORD*>(buffer) = static_cast<DWORD>(number);
    *length = sizeof(DWORD);
    return TRUE;
  }
  const std::u16string text = platform::FromUtf8(value);
  // The size asked for includes the terminator, the length reported on success does not: "OK"
  // needs 6 bytes and afterwards *length is 4. A null buffer ends up in the branch below, so a
  // caller can ask for the size first.
  const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  memcpy(buffer, text.c_str(), needed);
  *length = needed - sizeof(WCHAR);
  return TRUE;
}

}  // namespace

// ------------------------------------------------------------ HttpOpenRequestW
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context) {
  // The reference keeps the connection alive while its origin, agent and credentials are read and
  // the request is created from it.
  ObjectRef<InternetHandle> parent(
      platform::wininet::ReferenceInternetHandle(connection, InternetHandle::Type::Connection));
  if (!parent) return nullptr;
  const InternetConnection* server = static_cast<InternetConnection*>(parent.get());
  CurlTransfer::Target target;
  std::string path;
  if (!ReadRequestLine(verb, version, &target)) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!platform::wininet::PathForAddress(objectName, &path)) {
    Fail(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  // PathForAddress puts a '/' in front when the name has none, so the two join without a
  // separator; a null object name requests "/".
  target.url = server->Origin() + path;
  target.agent = server->Agent();
  target.user = server->User();
  target.password = server->Password();
  DWORD error = 0;
  HttpRequest* request = HttpRequest::Create(static_cast<InternetConnection*>(parent.get()), target, &error);
  if (request == nullptr) {
    Fail(error);
    return nullptr;
  }
  HINTERNET handle = platform::InsertHandle(request);
  if (handle == nullptr) Fail(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

// ------------------------------------------------------------ HttpSendRequestW
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength) {
  ObjectRef<InternetHandle> object(platform::wininet::ReferenceInternetHandle(request, InternetHandle::Type::Request));
  if (!object) return FALSE;
  // Extra headers and a request body are refused instead of being dropped silently. Empty header
  // text or a header length of 0 counts as no headers, and for the body only its length is looked
  // at.
  if ((headers != nullptr && headers[0] != 0 && headersLength != 0) || optionalLength != 0)
    return Fail(ERROR_CALL_NOT_IMPLEMENTED);
  const DWORD error = static_cast<HttpRequest*>(object.get())->Send();
  return error == 0 ? TRUE : Fail(error);
}

// ------------------------------------------------------------ HttpQueryInfoW
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index) {
  if (bufferLength == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  ObjectRef<InternetHandle> object(platform::wininet::ReferenceInternetHandle(request, InternetHandle::Type::Request));
  if (!object) return FALSE;
  const bool asNumber = (infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0;
  // CopyInfo writes a number through the buffer without testing it for null, so the test has to
  // come first. For text a null buffer is allowed and asks for the size.
  if (asNumber && buffer == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const unsigned occurrence = index != nullptr ? *index : 0;
  std::string value;
  const DWORD error =
      static_cast<HttpRequest*>(object.get())->QueryInfo(infoLevel & ~HTTP_QUERY_FLAG_NUMBER, occurrence, &value);
  if (error != 0) return Fail(error);
  if (!CopyInfo(value, asNumber, buffer, bufferLength)) return FALSE;
  // Moves on only after success: a caller whose buffer was too small gets the same field on the
  // next try, and one that repeats the call with the same index walks through the fields of one
  // name.
  if (index != nullptr) ++*index;
  return TRUE;
}
