// A language module opened as a data file serves its strings, menus and
// dialogs; a damaged one serves nothing and reads nothing out of bounds.

#include <gtest/gtest.h>
#include <windows.h>

#include "support/TestDevice.h"

#include <string>

namespace {

constexpr const WCHAR* kModulePath = u"\\My Documents\\Vocel.0407.mui";

std::string BuiltGermanModule() {
  return testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) +
                                       "/tests/langmodules/Vocel.0407.mui");
}

class LanguageModule : public testing::Test {
 protected:
  void Install(const std::string& bytes) {
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(testing_support::WriteHostFile(
        testing_support::HostPath("\\My Documents\\Vocel.0407.mui"), bytes));
  }
};

TEST_F(LanguageModule, ServesItsOwnResources) {
  Install(BuiltGermanModule());
  HMODULE module = LoadLibraryExW(kModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  WCHAR text[32];
  EXPECT_EQ(LoadStringW(module, 710, text, 32), 7);
  EXPECT_EQ(std::u16string(text), u"Warnung");
  EXPECT_EQ(LoadStringW(nullptr, 710, text, 32), 7);
  EXPECT_EQ(std::u16string(text), u"Warning");
  EXPECT_EQ(LoadStringW(module, 37005, text, 32), 0);  // not translated: missing here

  HRSRC dialog = FindResourceW(module, MAKEINTRESOURCEW(501), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_GT(SizeofResource(module, dialog), 18u);
  EXPECT_NE(LockResource(LoadResource(module, dialog)), nullptr);
  // A handle of one module means nothing to another.
  EXPECT_EQ(LoadResource(nullptr, dialog), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, dialog), 0u);

  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(699), RT_MENU), nullptr);
  HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(699));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  WCHAR item[16] = {};
  EXPECT_EQ(GetMenuStringW(menu, 1, item, 16, MF_BYPOSITION), 9);
  EXPECT_EQ(std::u16string(item), u"Abbrechen");
  DestroyMenu(menu);
  EXPECT_EQ(LoadMenuW(module, MAKEINTRESOURCEW(698)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(900));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info = {};
  ASSERT_EQ(GetObjectW(bitmap, sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(900)), nullptr);  // the program has no such bitmap
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(LanguageModule, DamagedModuleServesNothing) {
  std::string bytes = BuiltGermanModule();
  ASSERT_FALSE(bytes.empty());
  for (size_t at : {size_t(10), size_t(20), bytes.size() / 2, bytes.size() - 1}) {
    std::string damaged = bytes;
    damaged[at] ^= 0x41;
    Install(damaged);
    HMODULE module = LoadLibraryExW(kModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
      continue;  // refused at load: as good
    WCHAR text[32] = u"x";
    EXPECT_EQ(LoadStringW(module, 710, text, 32), 0) << "byte " << at;
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(501), RT_DIALOG), nullptr);
    FreeLibrary(module);
  }
}

// A damaged module loaded where a good one was just freed (the same size
// often lands at the same address) is checked as a new one: the good one's
// check does not stand for it.
TEST_F(LanguageModule, DamagedModuleInTheMemoryOfAFreedGoodOneServesNothing) {
  const std::string good = BuiltGermanModule();
  ASSERT_FALSE(good.empty());
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x55;  // a string's text: the structure stays sound
  for (int round = 0; round < 3; ++round) {
    Install(good);
    HMODULE module = LoadLibraryExW(kModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    WCHAR text[32] = {};
    ASSERT_EQ(LoadStringW(module, 712, text, 32), 7);
    ASSERT_TRUE(FreeLibrary(module));

    Install(damaged);
    module = LoadLibraryExW(kModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
      continue;  // refused at load: as good
    EXPECT_EQ(LoadStringW(module, 712, text, 32), 0) << "round " << round;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    FreeLibrary(module);
  }
}

TEST_F(LanguageModule, AFileThatIsNoModuleServesNothing) {
  Install(std::string("MZ\x90\0this is not a resource module", 34));
  HMODULE module = LoadLibraryExW(kModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module) {
    WCHAR text[8];
    EXPECT_EQ(LoadStringW(module, 710, text, 8), 0);
    FreeLibrary(module);
  }
}

}  // namespace
