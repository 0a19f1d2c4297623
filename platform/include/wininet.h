// The HTTP client calls: a session, a connection to one server and port, GET
// requests on it, their response headers and bodies. Only "http" addresses;
// no proxy, no cache, no cookies, and redirects are not followed (a redirect
// is an answer like any other, with its status code).
#pragma once

#include "windows.h"

typedef LPVOID HINTERNET;
typedef HINTERNET* LPHINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

// InternetOpenW access types; every one connects directly on this host.
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_SERVICE_HTTP 3

// Request flags. Without a cache RELOAD and NO_CACHE_WRITE change nothing;
// connections are kept for the next transfer of a request when they can be.
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u

// Options (InternetSetOptionW), DWORD milliseconds.
// A handle without its own value takes its parent's at the time of use;
// INFINITE (or 0) means no limit.
#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6

// HttpQueryInfoW levels and modifier.
#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_LOCATION 33
#define HTTP_QUERY_CONTENT_RANGE 68
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u

#define HTTP_STATUS_OK 200
#define HTTP_STATUS_PARTIAL_CONTENT 206
#define HTTP_STATUS_NOT_FOUND 404

typedef enum {
  INTERNET_SCHEME_PARTIAL = -2,
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_DEFAULT = 0,
  INTERNET_SCHEME_FTP,
  INTERNET_SCHEME_GOPHER,
  INTERNET_SCHEME_HTTP,
  INTERNET_SCHEME_HTTPS,
  INTERNET_SCHEME_FILE,
} INTERNET_SCHEME;

// The parts of an address. For each part: a buffer and its size in
// characters (the terminator included) receives a copy, and the length
// becomes the characters copied; a null pointer with a non-zero length
// receives a pointer into the address and the part's length; a null pointer
// with length 0 asks nothing. A path asked for without the extra information
// keeps the query ("?...") but never the fragment ("#...").
typedef struct {
  DWORD dwStructSize;
  LPWSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPWSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  LPWSTR lpszUserName;
  DWORD dwUserNameLength;
  LPWSTR lpszPassword;
  DWORD dwPasswordLength;
  LPWSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPWSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
} URL_COMPONENTSW, *LPURL_COMPONENTSW;

// Errors of the calls (GetLastError).
#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_INVALID_OPTION 12009L
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010L
#define ERROR_INTERNET_INVALID_OPERATION 12016L
#define ERROR_INTERNET_OPERATION_CANCELLED 12017L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_INTERNET_INCORRECT_HANDLE_STATE 12019L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_CONNECTION_RESET 12031L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L
#define ERROR_HTTP_INVALID_HEADER 12153L
#define ERROR_HTTP_INVALID_QUERY_REQUEST 12154L

// A session (the agent's name goes into every request). Fails with
// ERROR_MOD_NOT_FOUND when the host has no HTTP library.
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
// urlLength 0: the address runs to its terminator. flags must be 0.
BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW components);
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
// Names the server; nothing is sent until a request is. Port
// INTERNET_INVALID_PORT_NUMBER means 80.
HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
                           LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context);
// verb "GET" (or null) or "HEAD"; version "HTTP/1.1" (or null) or "HTTP/1.0".
HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Sends the request and waits for the response's headers: the connect
// time-out bounds the connection, the receive time-out each silence of the
// server after it. Extra headers and a request body are not supported.
// Closing the request from another thread ends the wait with
// ERROR_INTERNET_OPERATION_CANCELLED.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength);
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
// Blocks until toRead bytes arrived or the body ended (TRUE; 0 bytes: the end
// had been reached). When the server stays silent for the receive time-out,
// or the connection breaks, the bytes that did arrive are returned (TRUE)
// and the next call fails (ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_CONNECTION_RESET);
// a read that timed out may be tried again. Closing the request from another
// thread ends it with ERROR_INTERNET_OPERATION_CANCELLED.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, LPDWORD read);
// Moves the read position of a sent request (FILE_BEGIN, FILE_CURRENT,
// FILE_END; FILE_END needs the length). The next read fetches the body from
// there with a range request, or skips to it when the server ignores ranges.
// distanceHigh must be null. INVALID_SET_FILE_POINTER on failure.
DWORD InternetSetFilePointer(HINTERNET file, LONG distance, PLONG distanceHigh, DWORD moveMethod, DWORD_PTR context);
// Closes a session, connection or request handle. A send or read of the
// request that blocks on another thread ends at once.
BOOL InternetCloseHandle(HINTERNET handle);
