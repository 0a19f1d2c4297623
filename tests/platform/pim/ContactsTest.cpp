// The device's contacts through the store's objects: what the table holds
// comes back through the application object, its contacts folder, the
// items and their properties; creation needs an apartment somewhere in the
// process.

#include "support/DeviceTool.h"

#include <gtest/gtest.h>
#include <pimstore.h>
#include <vocel/contacts.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Releases an interface when the scope ends.
template <class Interface>
struct Held {
  // Null until a call fills it, so a failed creation leaves nothing to release. Pass a holder by
  // pointer or reference: a copy would release the same reference twice.
  Interface* object = nullptr;
  ~Held() {
    if (object)
      object->Release();
  }
  // Gives the address in the form COM creation and QueryInterface expect. It does not release what
  // is already held, so use it only while the holder is empty.
  void** Out() { return reinterpret_cast<void**>(&object); }
};

// Takes over the string and frees it. The copy goes by the counted length, so zeros inside the
// text survive; a null string has length 0 and gives an empty result.
std::u16string Take(BSTR text) {
  std::u16string value(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return value;
}

typedef HRESULT (IContact::*TextProperty)(BSTR*);

// The order matters: entry i must be the getter for the i-th number of a device::Contact, because
// the table test compares the two by index.
const TextProperty kNumberProperties[device::kContactNumbers] = {
    &IContact::get_MobileTelephoneNumber,   &IContact::get_HomeTelephoneNumber,
    &IContact::get_Home2TelephoneNumber,    &IContact::get_BusinessTelephoneNumber,
    &IContact::get_Business2TelephoneNumber, &IContact::get_CarTelephoneNumber,
    &IContact::get_RadioTelephoneNumber,    &IContact::get_PagerNumber,
    &IContact::get_AssistantTelephoneNumber, &IContact::get_CompanyTelephoneNumber};

std::u16string Property(IContact* contact, TextProperty property) {
  // Null at first, so that a getter that fails without writing leaves Take an empty string instead
  // of a stray pointer to free.
  BSTR text = nullptr;
  EXPECT_EQ((contact->*property)(&text), S_OK);
  return Take(text);
}

class Contacts : public ::testing::Test {
 protected:
  // Expects S_OK and not S_FALSE, so an apartment left open by an earlier test on this thread
  // shows up here.
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK); }
  // The holders in a test's body have released their objects by now, because the body's locals end
  // before TearDown runs.
  void TearDown() override { CoUninitialize(); }

  // The contacts folder's items, through a logged-on application object.
  void OpenItems(Held<IPOutlookApp>* app, Held<IPOutlookItemCollection>* items) {
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app->Out()), S_OK);
    // Must come before the folder is asked for: without a logon GetDefaultFolder fails, as the
    // check after Logoff shows.
    ASSERT_EQ(app->object->Logon(0), S_OK);
    // Released when this function returns, while the caller goes on using the items, so the
    // collection must work without the caller holding its folder.
    Held<IFolder> folder;
    ASSERT_EQ(app->object->GetDefaultFolder(olFolderContacts, &folder.object), S_OK);
    ASSERT_EQ(folder.object->get_Items(&items->object), S_OK);
  }
};

TEST_F(Contacts, TableComesBackThroughTheStoreObjects) {
  std::string failure;
  ASSERT_TRUE(device::AddContact({u"Anne", u"", u"Smith", {u"+49 30 1234"}}, &failure)) << failure;
  device::Contact full = {u"A", u"B", u"C", {}};
  // Gives each number its own text, n0, n1 and so on, so that two swapped properties would be
  // noticed. One digit is enough for ten numbers.
  for (size_t i = 0; i < device::kContactNumbers; ++i)
    full.numbers.push_back(u"n" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
  ASSERT_TRUE(device::AddContact(full, &failure)) << failure;

  Held<IPOutlookApp> app;
  Held<IPOutlookItemCollection> items;
  OpenItems(&app, &items);
  int count = 0;
  ASSERT_EQ(items.object->get_Count(&count), S_OK);
  ASSERT_EQ(count, 2);

  Held<IDispatch> item;
  ASSERT_EQ(items.object->Item(1, &item.object), S_OK);
  Held<IContact> anne;
  ASSERT_EQ(item.object->QueryInterface(IID_IContact, anne.Out()), S_OK);
  EXPECT_EQ(Property(anne.object, &IContact::get_FirstName), u"Anne");
  EXPECT_EQ(Property(anne.object, &IContact::get_MiddleName), u"");
  EXPECT_EQ(Property(anne.object, &IContact::get_LastName), u"Smith");
  EXPECT_EQ(Property(anne.object, kNumberProperties[0]), u"+49 30 1234");
  // Anne has one number; a property without a number reads as an empty string with S_OK, not as an
  // error.
  EXPECT_EQ(Property(anne.object, kNumberProperties[9]), u"");

  Held<IDispatch> second;
  ASSERT_EQ(items.object->Item(2, &second.object), S_OK);
  Held<IContact> numbered;
  ASSERT_EQ(second.object->QueryInterface(IID_IContact, numbered.Out()), S_OK);
  for (size_t i = 0; i < device::kContactNumbers; ++i)
    EXPECT_EQ(Property(numbered.object, kNumberProperties[i]), full.numbers[i]) << "property " << i;

  // Items are counted from 1. With two contacts 1 and 2 are valid, while 0 and 3 are just outside,
  // and a refusal must leave the pointer null.
  Held<IDispatch> outside;
  EXPECT_EQ(items.object->Item(0, &outside.object), E_INVALIDARG);
  EXPECT_EQ(items.object->Item(3, &outside.object), E_INVALIDARG);
  EXPECT_EQ(outside.object, nullptr);
  Held<IFolder> notContacts;
  EXPECT_EQ(app.object->GetDefaultFolder(9, &notContacts.object), E_INVALIDARG);
  EXPECT_EQ(app.object->Logoff(), S_OK);
  // The same request succeeded before Logoff, so the session is what is missing; a wrong folder
  // number gives E_INVALIDARG instead.
  EXPECT_EQ(app.object->GetDefaultFolder(olFolderContacts, &notContacts.object), E_FAIL) << "logged off";
}

TEST_F(Contacts, EmptyStoreHasNoItems) {
  Held<IPOutlookApp> app;
  Held<IPOutlookItemCollection> items;
  OpenItems(&app, &items);
  // Not 0, so that a call which succeeds without writing the count is caught.
  int count = -1;
  ASSERT_EQ(items.object->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(Contacts, AddRefusesWhatNoPropertyHolds) {
  std::string failure;
  // One number more than there are properties. The next two contacts test the field length in the
  // same way: one character over the limit is refused, exactly the limit is stored.
  device::Contact tooMany = {u"A", u"", u"", std::vector<std::u16string>(device::kContactNumbers + 1, u"1")};
  EXPECT_FALSE(device::AddContact(tooMany, &failure));
  device::Contact huge = {std::u16string(device::kMaxContactFieldChars + 1, u'x'), u"", u"", {}};
  EXPECT_FALSE(device::AddContact(huge, &failure));
  device::Contact largest = {std::u16string(device::kMaxContactFieldChars, u'x'), u"", u"", {}};
  EXPECT_TRUE(device::AddContact(largest, &failure)) << failure;
  std::vector<device::Contact> stored;
  ASSERT_TRUE(device::ReadContacts(&stored, &failure)) << failure;
  // A single entry also shows that the two refused contacts left nothing behind.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].firstName, largest.firstName);
}

TEST_F(Contacts, DeviceToolAddsAndLists) {
  using testing_support::RunDeviceTool;
  EXPECT_EQ(RunDeviceTool({"contact", "add", "Anne;;Smith", "+49 30 1234", "030 99"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"contact", "add", "Bob"}).exitCode, 0);
  EXPECT_EQ(RunDeviceTool({"contact", "add"}).exitCode, 2);
  testing_support::ToolRun list = RunDeviceTool({"contact", "list"});
  EXPECT_EQ(list.exitCode, 0);
  // The three name parts keep both semicolons even when empty, and each number follows a tab, so
  // Bob without numbers has no tab at all.
  EXPECT_EQ(list.output, "Anne;;Smith\t+49 30 1234\t030 99\nBob;;\n");
}

// Stands outside the fixture because it has to begin with no apartment in the process.
TEST(ComApartments, CreationNeedsAnApartmentInTheProcess) {
  Held<IPOutlookApp> app;
  EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.Out()),
            CO_E_NOTINITIALIZED);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
  HRESULT fromOtherThread = E_FAIL;
  std::thread other([&] {
    Held<IPOutlookApp> created;
    fromOtherThread =
        CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, created.Out());
  });
  // The result is written by the other thread, so it may be read only after the join.
  other.join();
  EXPECT_EQ(fromOtherThread, S_OK) << "a thread that never joined uses the process's apartment";
  // An interface's id serves as a class id that is not registered; the next call has the right
  // class but asks for an interface it does not offer.
  EXPECT_EQ(CoCreateInstance(IID_IContact, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.Out()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IContact, app.Out()),
            E_NOINTERFACE);
  // Two calls for three initialisations: S_OK and S_FALSE each need a matching close, while the
  // refused change of mode does not.
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.Out()),
            CO_E_NOTINITIALIZED);
}

TEST(CountedStrings, KeepLengthAndText) {
  const char16_t withNul[] = {u'a', 0, u'b'};
  BSTR text = SysAllocStringLen(withNul, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(std::u16string(text, 3), std::u16string(withNul, 3));
  // The terminating zero lies behind the counted text: length 3 covers 'a', the inner zero and
  // 'b', and index 3 holds the terminator.
  EXPECT_EQ(text[3], 0);
  SysFreeString(text);
  BSTR empty = SysAllocString(u"");
  // An empty text gives a real string of length 0, while a null text gives null; both can be
  // measured and freed.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

}  // namespace
