// A Stream over the body of one HTTP GET response. Made through
// OpenHttpStream, OpenFileStream and OpenReadStream for "http://" addresses;
// used by one thread at a time (the read-ahead filler during playback),
// except Query(kStreamQueryAbortRead), which may end that thread's blocked
// Read from another.
#pragma once

#include "audio/streams/HttpClient.h"
#include "audio/streams/OpenCancel.h"
#include "audio/streams/Stream.h"

class HttpStream final : public Stream {
 public:
  // Fetches url (the port it names, 80 when none) with the wait cursor
  // shown. Null when memory ran out; a stream whose request failed (no
  // server, a status other than 200, a time-out) has handle 0, so
  // ValidateStream releases it.
  static HttpStream* Create(const WCHAR* url, DWORD timeoutMs) { return Create(url, timeoutMs, timeoutMs); }
  // silenceMs bounds each silence of the server while reading (see HttpClient).
  // cancel (may be null) may end the fetch from another thread meanwhile.
  static HttpStream* Create(const WCHAR* url, DWORD timeoutMs, DWORD silenceMs, OpenCancel* cancel = nullptr);

  // The request handle.
  HANDLE GetHandle() override;
  void SetBufferSize(DWORD bytes) override;
  DWORD Read(void* buffer, DWORD count) override;
  DWORD GetBuffer(const BYTE** data, DWORD* length) override;
  DWORD Write(const void* buffer, DWORD count) override;
  // Origins 0 to 2 move within the body (the next read fetches from there);
  // origin kSeekRestart sends the GET again and answers 1 (or 0 when that
  // failed, which leaves no request).
  DWORD Seek(LONG offset, DWORD origin) override;
  DWORD Tell() override;
  // The response's Content-Length, kUnknownStreamSize when it sent none.
  DWORD GetSize() override;
  // At or past the length; without a length, once a read found the body's end.
  BOOL IsEof() override;
  // kStreamQueryAbortRead closes the request, which ends a blocked Read (or
  // the send of a fetch under way) at once, and no new request is sent:
  // TRUE. Anything else: FALSE.
  BOOL Query(DWORD a, DWORD b) override;
  DWORD GetLastError() override;
  void Release() override;

  static constexpr DWORD kSeekRestart = 3;

 private:
  HttpStream(DWORD timeoutMs, DWORD silenceMs) : m_client(timeoutMs, silenceMs) {}
  ~HttpStream() override = default;

  [[nodiscard]] BOOL RequestUrlPath();

  HttpClient m_client;
  bool m_bodyEnded = false;  // a read found nothing more (since the last seek)
};
