// The device-wide named mutex behind single-instance checks.

#include <gtest/gtest.h>
#include <vocel/devicemutex.h>

#include <memory>
#include <string>

namespace {

using device::NamedMutex;

// The name stays alive while at least one object has it open, and existed reports whether it was
// already alive when Open ran.
TEST(NamedMutex, SecondOpenerLearnsThatItExisted) {
  bool existed = true;
  std::unique_ptr<NamedMutex> first(NamedMutex::Open(u"Vocel.Instance", &existed));
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(existed);
  std::unique_ptr<NamedMutex> second(NamedMutex::Open(u"Vocel.Instance", &existed));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existed);
  std::unique_ptr<NamedMutex> other(NamedMutex::Open(u"vocel.instance", &existed));
  EXPECT_FALSE(existed) << "names are compared with their case";
  // Both objects for this name have to go before the reopen, since either one alone would keep the
  // name alive. The differently cased one may stay open.
  first.reset();
  second.reset();
  std::unique_ptr<NamedMutex> again(NamedMutex::Open(u"Vocel.Instance", &existed));
  EXPECT_FALSE(existed) << "the last closer ends the mutex";
}

TEST(NamedMutex, OwnershipExcludesOtherHoldersUntilReleased) {
  std::unique_ptr<NamedMutex> first(NamedMutex::Open(u"Lock", nullptr));
  std::unique_ptr<NamedMutex> second(NamedMutex::Open(u"Lock", nullptr));
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->Acquire(0));
  ASSERT_TRUE(first->Acquire(0));  // counted
  EXPECT_FALSE(second->Acquire(0));
  EXPECT_FALSE(second->Acquire(20));
  // Acquires are counted, so this release takes the count from 2 to 1 and the second object is
  // still refused. Only the next release frees the mutex.
  first->Release();
  EXPECT_FALSE(second->Acquire(0));
  first->Release();
  EXPECT_TRUE(second->Acquire(0));
  second.reset();  // closing drops ownership
  EXPECT_TRUE(first->Acquire(0xFFFFFFFFu));
}

TEST(NamedMutex, NamesCannotReachOutsideTheirFolder) {
  std::unique_ptr<NamedMutex> sneaky(NamedMutex::Open(u"../../registry.db", nullptr));
  ASSERT_NE(sneaky, nullptr);  // any text is a valid name: it is hex-encoded into a file name
  EXPECT_EQ(NamedMutex::Open(u"", nullptr), nullptr);
  EXPECT_EQ(NamedMutex::Open(nullptr, nullptr), nullptr);
  // Hex takes at least two digits per character, so 200 characters need 400 or more, past the 255
  // that common file systems allow in a file name.
  EXPECT_EQ(NamedMutex::Open(std::u16string(200, u'x').c_str(), nullptr), nullptr);
}

}  // namespace
