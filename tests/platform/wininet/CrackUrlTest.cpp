// InternetCrackUrlW: the parts of good addresses, the errors of bad ones, and
// the buffer limits the HTTP stream relies on (63-character hosts,
// 127-character paths).
#include <gtest/gtest.h>
#include <wininet.h>

#include <string>

namespace {

// Splits addresses with InternetCrackUrlW and checks the parts, the error codes and the lengths
// written back. Tables of good and bad addresses go through Crack, which lends the call buffers
// and copies the results into this struct, so that tests compare plain strings. The later tests
// call InternetCrackUrlW directly, because they look at the lengths and pointers in
// URL_COMPONENTSW itself.
struct Cracked {
  INTERNET_SCHEME scheme;
  std::u16string host;
  INTERNET_PORT port;
  std::u16string user;
  std::u16string password;
  std::u16string path;
};

// Every part into buffers, the extra information not asked for.
bool Crack(const std::u16string& url, Cracked* out) {
  WCHAR scheme[16], host[128], user[64], password[64], path[512];
  URL_COMPONENTSW parts = {};
  // The call checks this size and refuses a struct that carries another one.
  parts.dwStructSize = sizeof parts;
  parts.lpszScheme = scheme;
  // A length goes in as the buffer's capacity in characters, terminator included. On success it
  // comes back as the number of characters without it.
  parts.dwSchemeLength = 16;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 128;
  parts.lpszUserName = user;
  parts.dwUserNameLength = 64;
  parts.lpszPassword = password;
  parts.dwPasswordLength = 64;
  // The extra information has neither buffer nor length here, so a query stays attached to the
  // path, as in "/s?id=3&x=%20".
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 512;
  // On failure *out is left untouched, and the callers read the last error for the reason.
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return false;
  *out = {parts.nScheme, host, parts.nPort, user, password, path};
  return true;
}

struct GoodCase {
  const char* name;
  const char16_t* url;
  Cracked expected;
};

// Makes gtest show the case's name instead of the raw bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.name; }

class CrackGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(CrackGood, GivesEveryPart) {
  const GoodCase& c = GetParam();
  Cracked got;
  // Stops the test on failure, since got would hold no results to compare.
  ASSERT_TRUE(Crack(c.url, &got)) << GetLastError();
  EXPECT_EQ(c.expected.scheme, got.scheme);
  EXPECT_EQ(c.expected.host, got.host);
  EXPECT_EQ(c.expected.port, got.port);
  EXPECT_EQ(c.expected.user, got.user);
  EXPECT_EQ(c.expected.password, got.password);
  EXPECT_EQ(c.expected.path, got.path);
}

// A missing or empty port gives the scheme's default, 80 or 443. The scheme is matched without
// case, but the host keeps its capitals. Only the first colon separates user from password, so
// "ann:se:cret" gives "ann" and "se:cret". IPv6 hosts lose their brackets, and a missing path
// stays empty instead of becoming "/".
INSTANTIATE_TEST_SUITE_P(
    Urls, CrackGood,
    ::testing::Values(
        GoodCase{"Plain", u"http://example.org/music/a.wav",
                 {INTERNET_SCHEME_HTTP, u"example.org", 80, u"", u"", u"/music/a.wav"}},
        GoodCase{"PortAndCapitals", u"HTTP://Radio.Example:8000/live",
                 {INTERNET_SCHEME_HTTP, u"Radio.Example", 8000, u"", u"", u"/live"}},
        GoodCase{"QueryKeptFragmentDropped", u"http://h/s?id=3&x=%20#top",
                 {INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u"/s?id=3&x=%20"}},
        GoodCase{"UserAndPassword", u"http://ann:se:cret@h:81/p",
                 {INTERNET_SCHEME_HTTP, u"h", 81, u"ann", u"se:cret", u"/p"}},
        GoodCase{"Ipv6", u"http://[::1]:9000/p", {INTERNET_SCHEME_HTTP, u"::1", 9000, u"", u"", u"/p"}},
        GoodCase{"NoPath", u"http://h", {INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u""}},
        GoodCase{"EmptyPort", u"http://h:/p", {INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u"/p"}},
        GoodCase{"QueryWithoutPath", u"http://h?q", {INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u"?q"}},
        GoodCase{"Https", u"https://h/p", {INTERNET_SCHEME_HTTPS, u"h", 443, u"", u"", u"/p"}}),
    [](const ::testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  const char16_t* url;
  DWORD error;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class CrackBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(CrackBad, FailsWithTheError) {
  Cracked got;
  // Clears any code left by an earlier call, so the comparison below sees only what this call set.
  SetLastError(0);
  EXPECT_FALSE(Crack(GetParam().url, &got));
  EXPECT_EQ(GetParam().error, GetLastError());
}

// The errors fall into two groups. Without a known scheme the address is unrecognized; with
// "http:" in front, anything wrong after it makes the URL invalid. Port 65536 is one more than 16
// bits can hold, and "8o" ends in a letter.
INSTANTIATE_TEST_SUITE_P(
    Urls, CrackBad,
    ::testing::Values(BadCase{"Empty", u"", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                      BadCase{"NoScheme", u"example.org/a.wav", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                      BadCase{"DevicePath", u"\\My Documents\\a.wav", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                      BadCase{"UnknownScheme", u"gopher://h/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                      BadCase{"OneSlash", u"http:/h/p", ERROR_INTERNET_INVALID_URL},
                      BadCase{"NoHost", u"http://:80/p", ERROR_INTERNET_INVALID_URL},
                      BadCase{"PortTooLarge", u"http://h:65536/p", ERROR_INTERNET_INVALID_URL},
                      BadCase{"PortZero", u"http://h:0/p", ERROR_INTERNET_INVALID_URL},
                      BadCase{"PortNotANumber", u"http://h:8o/p", ERROR_INTERNET_INVALID_URL},
                      BadCase{"UnclosedIpv6", u"http://[::1/p", ERROR_INTERNET_INVALID_URL}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The HTTP stream's buffers: 64 characters for the host, 128 for the path,
// terminators included.
struct LimitCase {
  // Both counts leave out the terminator. pathChars includes the leading slash, so it must be at
  // least 1, or the subtraction in the test would wrap around.
  const char* name;
  size_t hostChars;
  size_t pathChars;
  bool fits;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class CrackLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CrackLimits, PartsFitTheirBuffersOrFailNamingTheSizeNeeded) {
  const LimitCase& c = GetParam();
  const std::u16string host(c.hostChars, u'h');
  const std::u16string path = u"/" + std::u16string(c.pathChars - 1, u'p');
  const std::u16string url = u"http://" + host + path;
  WCHAR hostBuffer[64], pathBuffer[128];
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = hostBuffer;
  parts.dwHostNameLength = 64;
  parts.lpszUrlPath = pathBuffer;
  parts.dwUrlPathLength = 128;
  SetLastError(0);
  EXPECT_EQ(c.fits, InternetCrackUrlW(url.c_str(), 0, 0, &parts) != FALSE);
  if (c.fits) {
    EXPECT_EQ(host, hostBuffer);
    EXPECT_EQ(path, pathBuffer);
    // On success the lengths exclude the terminator, so full buffers of 64 and 128 report 63 and
    // 127.
    EXPECT_EQ(c.hostChars, parts.dwHostNameLength);
    EXPECT_EQ(c.pathChars, parts.dwUrlPathLength);
    return;
  }
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  // On failure the length of the part that did not fit becomes the size needed, terminator
  // included: 65 for 64 host characters, 129 for 128 path characters. A part that did fit is not
  // checked.
  if (c.hostChars > 63) EXPECT_EQ(c.hostChars + 1, parts.dwHostNameLength);
  if (c.pathChars > 127) EXPECT_EQ(c.pathChars + 1, parts.dwUrlPathLength);
}

INSTANTIATE_TEST_SUITE_P(Buffers, CrackLimits,
                         ::testing::Values(LimitCase{"BothAtTheLimit", 63, 127, true},
                                           LimitCase{"HostOneOver", 64, 10, false},
                                           LimitCase{"PathOneOver", 10, 128, false}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(CrackUrl, PointsIntoTheAddressWhenNoBufferIsGivenAndSplitsTheExtraWhenAsked) {
  const std::u16string url = u"http://h.example:8080/a/b.wav?x=1#f";
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  // A null pointer with a nonzero length asks for a pointer into the address itself. The value 1
  // is only a request, not a capacity.
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  ASSERT_TRUE(InternetCrackUrlW(url.c_str(), 0, 0, &parts));
  EXPECT_EQ(url.c_str() + 7, parts.lpszHostName);
  EXPECT_EQ(9u, parts.dwHostNameLength);
  EXPECT_EQ(u"/a/b.wav", std::u16string(parts.lpszUrlPath, parts.dwUrlPathLength));
  EXPECT_EQ(u"?x=1#f", std::u16string(parts.lpszExtraInfo, parts.dwExtraInfoLength));
  EXPECT_EQ(nullptr, parts.lpszUserName) << "not asked for";
  EXPECT_EQ(8080, parts.nPort);

  // A length cuts the address short.
  parts = {};
  // The first call overwrote the pointers and lengths, so the struct is cleared and the request
  // made anew.
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;
  ASSERT_TRUE(InternetCrackUrlW(url.c_str(), 17, 0, &parts));
  EXPECT_EQ(u"h.example", std::u16string(parts.lpszHostName, parts.dwHostNameLength));
  EXPECT_EQ(80, parts.nPort);
}

TEST(CrackUrl, RefusesAStructOfAnotherSizeAndFlags) {
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts - 4;
  EXPECT_FALSE(InternetCrackUrlW(u"http://h/", 0, 0, &parts));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  // With the size correct again, the next refusal can come only from the flags, and the last one
  // from the null address.
  parts.dwStructSize = sizeof parts;
  EXPECT_FALSE(InternetCrackUrlW(u"http://h/", 0, 0x10000000, &parts));
  EXPECT_FALSE(InternetCrackUrlW(nullptr, 0, 0, &parts));
}

}  // namespace
