/*
 * Create connects and sends the GET while an OpenCancel may watch the stream; afterwards reads and
 * seeks go to the client's current request. The end of the body is known from the Content-Length
 * or, through m_bodyEnded, from a read that found nothing more.
 */
#include "audio/streams/HttpStream.h"

#include <new>

#include "foundation/SavedCursor.h"

HttpStream* HttpStream::Create(const WCHAR* url, DWORD timeoutMs, DWORD silenceMs, OpenCancel* cancel) {
  HttpStream* stream = new (std::nothrow) HttpStream(timeoutMs, silenceMs);
  if (stream == nullptr) return nullptr;
  if (url == nullptr || url[0] == 0) return stream;
  // Named before Connect, so that a cancel can reach the fetch while it blocks; one that came
  // earlier leaves the stream without a handle.
  if (cancel != nullptr && !cancel->Watch(stream)) return stream;
  SavedCursor waiting;
  waiting.ShowWait();
  if (stream->m_client.Connect(url, INTERNET_INVALID_PORT_NUMBER, nullptr, nullptr)) {
    // A failed request leaves no handle, which is all the factories look at.
    (void)stream->RequestUrlPath();
  }
  // The watch ends before the caller gets the stream and may release it.
  if (cancel != nullptr) (void)cancel->Watch(nullptr);
  return stream;
}

BOOL HttpStream::RequestUrlPath() {
  m_bodyEnded = false;
  return m_client.Request(m_client.UrlPath());
}

HANDLE HttpStream::GetHandle() { return m_client.RequestHandle(); }

void HttpStream::SetBufferSize(DWORD) {}

DWORD HttpStream::Read(void* buffer, DWORD count) {
  DWORD read = 0;
  if (!m_client.Read(buffer, count, &read)) return 0;
  // A successful read of 0 bytes marks the end, unless 0 were asked for; a failed read leaves the
  // flag alone.
  if (read == 0 && count != 0) m_bodyEnded = true;
  return read;
}

DWORD HttpStream::GetBuffer(const BYTE**, DWORD*) { return 0; }

DWORD HttpStream::Write(const void*, DWORD) { return 0; }

DWORD HttpStream::Seek(LONG offset, DWORD origin) {
  if (m_client.RequestHandle() == nullptr) return 0;
  if (origin == kSeekRestart) {
    SavedCursor waiting;
    waiting.ShowWait();
    return RequestUrlPath() ? 1 : 0;
  }
  const DWORD position = InternetSetFilePointer(m_client.RequestHandle(), offset, nullptr, origin, 0);
  if (position != INVALID_SET_FILE_POINTER) m_bodyEnded = false;
  return position;
}

DWORD HttpStream::Tell() { return InternetSetFilePointer(m_client.RequestHandle(), 0, nullptr, FILE_CURRENT, 0); }

DWORD HttpStream::GetSize() { return m_client.ContentLength(); }

// Lengths and positions of 2 GB and more are compared as what they are:
// an HTTP body has no negative length to be at the end of.
BOOL HttpStream::IsEof() {
  const DWORD size = GetSize();
  if (size == kUnknownStreamSize) return m_bodyEnded;
  if (m_bodyEnded) return TRUE;
  const DWORD position = Tell();
  // A failed Tell answers 0xFFFFFFFF, which would pass for a position beyond any length. With a
  // length of 1000, position 999 is not the end and 1000 is.
  return position != INVALID_SET_FILE_POINTER && position >= size;
}

BOOL HttpStream::Query(DWORD a, DWORD) {
  if (a != kStreamQueryAbortRead) return FALSE;
  // Cancel rather than AbortRead, so that a later kSeekRestart fails as well.
  m_client.Cancel();
  return TRUE;
}

DWORD HttpStream::GetLastError() { return ::GetLastError(); }

void HttpStream::Release() { delete this; }
