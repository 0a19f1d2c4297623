// libcurl, for the HTTP client calls (wininet/). Opened only by programs
// that fetch an address.
#pragma once

#include "hostlib/HostLibrary.h"

// The type-checking wrappers that curl.h puts around curl_easy_setopt and
// curl_easy_getinfo are macros, which would swallow calls through the table.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

static_assert(LIBCURL_VERSION_MAJOR == 7 || LIBCURL_VERSION_MAJOR == 8, "the table names libcurl.so.4");
static_assert(LIBCURL_VERSION_NUM >= 0x075500, "transfers use curl_multi_poll, pre-request callbacks and protocol names");

#define VOCEL_CURL_FUNCTIONS(X)  \
  X(curl_global_init)            \
  X(curl_easy_init)              \
  X(curl_easy_cleanup)           \
  X(curl_easy_setopt)            \
  X(curl_easy_getinfo)           \
  X(curl_easy_pause)             \
  X(curl_multi_init)             \
  X(curl_multi_cleanup)          \
  X(curl_multi_add_handle)       \
  X(curl_multi_remove_handle)    \
  X(curl_multi_perform)          \
  X(curl_multi_poll)             \
  X(curl_multi_wakeup)           \
  X(curl_multi_info_read)

namespace platform {
namespace hostlib {

VOCEL_HOSTLIB_TABLE(CurlFunctions, "libcurl.so.4", VOCEL_CURL_FUNCTIONS);
const CurlFunctions* Curl(std::string* failure);

}  // namespace hostlib
}  // namespace platform
