// The handle HttpOpenRequestW gives: one GET (or HEAD) of one path, its
// response's headers once sent, and a read position in its body. Moving the
// position drops the running transfer; the next read starts another from
// there.
//
// Its calls take turns (one at a time); closing the handle from another
// thread aborts the one that waits.
#pragma once

#include <mutex>
#include <string>

#include "wininet/CurlTransfer.h"
#include "wininet/InternetConnection.h"
#include "wininet/ResponseHeaders.h"

namespace platform {
namespace wininet {

class HttpRequest final : public InternetHandle {
 public:
  // Null, with *error set, when libcurl or memory is missing.
  static HttpRequest* Create(InternetConnection* connection, const CurlTransfer::Target& target, DWORD* error);

  // Each answers 0 or an error code.
  [[nodiscard]] DWORD Send();
  // As CurlTransfer::Read: *read counts the bytes copied, also on failure.
  [[nodiscard]] DWORD Read(BYTE* buffer, DWORD count, DWORD* read);
  [[nodiscard]] DWORD SetFilePointer(LONG distance, DWORD method, DWORD* position);
  // The text of a query level (HTTP_QUERY_*, without modifiers).
  [[nodiscard]] DWORD QueryInfo(DWORD level, unsigned occurrence, std::string* value);

  void OnLastHandleClosed() override { m_transfer->Abort(); }

 private:
  HttpRequest(InternetConnection* connection, const CurlTransfer::Target& target, CurlTransfer* transfer);
  ~HttpRequest() override;

  [[nodiscard]] DWORD RestartAtPosition();

  std::mutex m_busy;
  CurlTransfer* const m_transfer;
  const CurlTransfer::Target m_target;
  ResponseHeaders m_response;  // of the send; later transfers' stay private
  bool m_sent = false;
  bool m_hasLength = false;
  unsigned long long m_length = 0;
  unsigned long long m_position = 0;
  bool m_restartPending = false;  // the transfer does not stand at m_position
};

}  // namespace wininet
}  // namespace platform
