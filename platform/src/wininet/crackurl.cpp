// Splitting an address into its parts.

#include <cstring>

#include "wininet/wininet_private.h"

namespace {

// Where one part lies in the address; absent parts are empty.
struct Span {
  size_t offset = 0;
  size_t length = 0;
};

struct UrlSpans {
  Span scheme, user, password, host, path, extra;
  INTERNET_SCHEME schemeId = INTERNET_SCHEME_UNKNOWN;
  INTERNET_PORT port = 0;
  size_t fragment = 0;  // offset of '#', or the address's length
};

// The names must be in lower case, because SchemeIs folds only the address's letters before it
// compares.
struct KnownScheme {
  const char16_t* name;
  INTERNET_SCHEME id;
  INTERNET_PORT port;
};
constexpr KnownScheme kSchemes[] = {
    {u"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT},
    {u"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT},
    {u"ftp", INTERNET_SCHEME_FTP, 21},
};

WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; }

bool SchemeIs(const WCHAR* text, size_t length, const char16_t* name) {
  size_t i = 0;
  for (; i < length && name[i] != 0; ++i)
    if (Lower(text[i]) != name[i]) return false;
  // Both texts must end together, so that "http" matches neither "htt" nor "https".
  return i == length && name[i] == 0;
}

size_t FindFirst(const WCHAR* url, size_t from, size_t end, const char16_t* stops) {
  for (size_t i = from; i < end; ++i)
    for (const char16_t* stop = stops; *stop != 0; ++stop)
      if (url[i] == *stop) return i;
  return end;
}

// "host", "host:port", "[v6]" or "[v6]:port" between from and end.
DWORD SplitHostAndPort(const WCHAR* url, size_t from, size_t end, UrlSpans* spans) {
  size_t hostEnd;
  if (from < end && url[from] == u'[') {
    const size_t close = FindFirst(url, from, end, u"]");
    if (close == end) return ERROR_INTERNET_INVALID_URL;
    // The span leaves the brackets out, so "[::1]:8080" yields the host "::1". Searching for the
    // port only after the closing bracket keeps the colons of the IPv6 address from being taken
    // for it.
    spans->host = {from + 1, close - from - 1};
    hostEnd = close + 1;
  } else {
    hostEnd = FindFirst(url, from, end, u":");
    spans->host = {from, hostEnd - from};
  }
  if (spans->host.length == 0) return ERROR_INTERNET_INVALID_URL;
  if (hostEnd == end) return 0;
  if (url[hostEnd] != u':') return ERROR_INTERNET_INVALID_URL;
  const size_t digits = end - hostEnd - 1;
  if (digits == 0) return 0;  // "host:" keeps the scheme's port
  // Five digits are enough for 65535 and keep the sum below at 99999 or less, so it cannot
  // overflow before the range check. Leading zeros count as digits: "000080" is refused.
  if (digits > 5) return ERROR_INTERNET_INVALID_URL;
  unsigned port = 0;
  for (size_t i = hostEnd + 1; i < end; ++i) {
    if (url[i] < u'0' || url[i] > u'9') return ERROR_INTERNET_INVALID_URL;
    port = port * 10 + (url[i] - u'0');
  }
  if (port == 0 || port > 0xFFFF) return ERROR_INTERNET_INVALID_URL;
  spans->port = static_cast<INTERNET_PORT>(port);
  return 0;
}

// scheme://[user[:password]@]host[:port][/path][?query][#fragment]
DWORD SplitUrl(const WCHAR* url, size_t length, UrlSpans* spans) {
  // Stopping at '/', '?' and '#' as well keeps a colon further on, as in "a/b:c", from being taken
  // for the end of a scheme.
  const size_t colon = FindFirst(url, 0, length, u":/?#");
  if (colon == 0 || colon == length || url[colon] != u':') return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  spans->scheme = {0, colon};
  for (const KnownScheme& known : kSchemes) {
    if (!SchemeIs(url, colon, known.name)) continue;
    spans->schemeId = known.id;
    // This is only the default: SplitHostAndPort runs later and replaces it when the address names
    // a port.
    spans->port = known.port;
  }
  if (spans->schemeId == INTERNET_SCHEME_UNKNOWN) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
  if (length - colon < 3 || url[colon + 1] != u'/' || url[colon + 2] != u'/') return ERROR_INTERNET_INVALID_URL;
  const size_t authority = colon + 3;
  const size_t authorityEnd = FindFirst(url, authority, length, u"/?#");
  size_t hostStart = authority;
  // Searches backwards, so the last '@' before the path ends the user information and a password
  // may itself hold an '@': "u:p@q@host" gives the password "p@q" and the host "host".
  for (size_t i = authorityEnd; i > authority; --i) {
    if (url[i - 1] != u'@') continue;
    const size_t passwordColon = FindFirst(url, authority, i - 1, u":");
    spans->user = {authority, passwordColon - authority};
    if (passwordColon < i - 1) spans->password = {passwordColon + 1, i - 2 - passwordColon};
    hostStart = i;
    break;
  }
  const DWORD error = SplitHostAndPort(url, hostStart, authorityEnd, spans);
  if (error != 0) return error;
  const size_t extra = FindFirst(url, authorityEnd, length, u"?#");
  spans->path = {authorityEnd, extra - authorityEnd};
  spans->extra = {extra, length - extra};
  // The search starts at extra, as no '#' can come earlier: the authority and the path both end at
  // the first one.
  spans->fragment = FindFirst(url, extra, length, u"#");
  return 0;
}

// One part into the caller's buffer (a copy) or pointer (into the address);
// see URL_COMPONENTSW.
DWORD Deliver(const WCHAR* url, Span span, LPWSTR* buffer, DWORD* length) {
  // A null buffer with a nonzero length asks for a pointer into the address. That text has no
  // terminator of its own, so the caller must go by the length, and it lasts only as long as the
  // address. A null buffer with length 0 means that the part is not wanted.
  if (*buffer == nullptr) {
    if (*length != 0) {
      *buffer = span.length != 0 ? const_cast<LPWSTR>(url + span.offset) : nullptr;
      *length = static_cast<DWORD>(span.length);
    }
    return 0;
  }
  // Equality is too small as well, because the terminator needs a place: for "http" a length of 4
  // fails and is set to 5, while a length of 5 succeeds and is set to 4.
  if (*length <= span.length) {
    *length = static_cast<DWORD>(span.length + 1);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  memcpy(*buffer, url + span.offset, span.length * sizeof(WCHAR));
  (*buffer)[span.length] = 0;
  *length = static_cast<DWORD>(span.length);
  return 0;
}

}  // namespace

// ------------------------------------------------------------ InternetCrackUrlW
BOOL InternetCrackUrlW(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTSW components) {
  if (url == nullptr || components == nullptr || components->dwStructSize != sizeof(URL_COMPONENTSW) || flags != 0)
    return platform::wininet::Fail(ERROR_INVALID_PARAMETER);
  // A length of 0 means that the address ends at its terminator.
  const size_t length = urlLength != 0 ? urlLength : std::char_traits<char16_t>::length(url);
  UrlSpans spans;
  DWORD error = SplitUrl(url, length, &spans);
  if (error != 0) return platform::wininet::Fail(error);
  // Without a place for the extra information the path keeps the query, so
  // that nothing the server needs is lost; the fragment is never sent.
  const bool extraAsked = components->lpszExtraInfo != nullptr || components->dwExtraInfoLength != 0;
  Span path = spans.path;
  if (!extraAsked) path.length = spans.fragment - path.offset;
  components->nScheme = spans.schemeId;
  components->nPort = spans.port;
  const struct {
    Span span;
    LPWSTR* buffer;
    DWORD* length;
  } parts[] = {
      {spans.scheme, &components->lpszScheme, &components->dwSchemeLength},
      {spans.host, &components->lpszHostName, &components->dwHostNameLength},
      {spans.user, &components->lpszUserName, &components->dwUserNameLength},
      {spans.password, &components->lpszPassword, &components->dwPasswordLength},
      {path, &components->lpszUrlPath, &components->dwUrlPathLength},
      {spans.extra, &components->lpszExtraInfo, &components->dwExtraInfoLength},
  };
  // Goes on after a part that does not fit, so that one call reports the needed length of every
  // buffer that is too small. The first error is the one returned.
  for (const auto& part : parts) {
    const DWORD partError = Deliver(url, part.span, part.buffer, part.length);
    if (error == 0) error = partError;
  }
  return error == 0 ? TRUE : platform::wininet::Fail(error);
}
