/*
 * Converts between UTF-16 and UTF-8 and back, and expects malformed input in either direction to
 * become U+FFFD while the valid characters around it survive.
 */
#include <gtest/gtest.h>

#include "text/Utf.h"

TEST(Utf, RoundTripsAcrossAllPlanes) {
  const std::u16string text = u"a\u00e9\u20ac\U0001F3B5z";
  EXPECT_EQ(platform::ToUtf8(text), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5z");
  EXPECT_EQ(platform::FromUtf8(platform::ToUtf8(text)), text);
}

TEST(Utf, ReplacesBrokenSequences) {
  EXPECT_EQ(platform::FromUtf8(std::string("a\xc3")), u"a\ufffd");
  // The literal is split because "\xffb" would be read as a single hex escape.
  EXPECT_EQ(platform::FromUtf8(std::string("\xff" "b")), u"\ufffdb");
  EXPECT_EQ(platform::FromUtf8(std::string("\xc0\xaf")), u"\ufffd\ufffd");  // overlong '/'
  const char16_t lone[] = {0xD800, u'x', 0};
  EXPECT_EQ(platform::ToUtf8(lone), "\xef\xbf\xbdx");
}
