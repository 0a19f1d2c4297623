// SHGetFileInfoW beyond the type names (ShellTest.cpp): the system image
// lists and their icons, the device and its cards, items read from the file
// system, and registrations that name too much.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "shell/SystemIcons.h"

#include <string>

namespace {

using namespace platform;

// Asks SHGetFileInfoW about paths and checks the icon index, type name, attributes and image list
// it gives back. Table-driven cases describe items by path and attributes alone, so nothing has to
// exist on disk. The other tests check the two shared image lists, query a folder and a file they
// create themselves, and register file types under HKEY_CLASSES_ROOT to see how a type name is
// looked up and cut.
struct KindCase {
  const char* name;
  const char16_t* path;
  DWORD attributes;
  UINT flags;
  int icon;
  const char16_t* typeName;
};

class ShellFileInfoKinds : public testing::TestWithParam<KindCase> {};

TEST_P(ShellFileInfoKinds, GiveTheirIconAndTypeName) {
  SHFILEINFOW info = {};
  // SHGFI_USEFILEATTRIBUTES makes the call take the attributes from the table instead of looking
  // for the file. A row's own flags are added to these and cannot take one away.
  const UINT flags = SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_SMALLICON | GetParam().flags;
  ASSERT_NE(SHGetFileInfoW(GetParam().path, GetParam().attributes, &info, sizeof info, flags), 0u);
  EXPECT_EQ(info.iIcon, GetParam().icon);
  EXPECT_EQ(std::u16string(info.szTypeName), GetParam().typeName);
}

// The storage card differs from a folder by the temporary attribute next to the directory one.
// Extensions match without regard to case. "FLAC File" is the fallback made from the extension in
// capitals, yet the icon is still the audio one: icon and type name are decided separately.
const KindCase kKindCases[] = {
    {"TheDevice", u"\\", FILE_ATTRIBUTE_DIRECTORY, 0, kIconDevice, u"Folder"},
    {"AStorageCard", u"\\Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0, kIconStorageCard,
     u"Storage Card"},
    {"OggAudio", u"\\x.OGG", FILE_ATTRIBUTE_NORMAL, 0, kIconAudio, u"OGG Vorbis Audio"},
    {"AudioOutsideTheTable", u"\\x.flac", FILE_ATTRIBUTE_NORMAL, 0, kIconAudio, u"FLAC File"},
    {"APicture", u"\\x.jpeg", FILE_ATTRIBUTE_NORMAL, 0, kIconPicture, u"JPEG Image"},
    {"AWebPage", u"\\x.htm", FILE_ATTRIBUTE_NORMAL, 0, kIconWebPage, u"HTML Document"},
    {"ALibrary", u"\\Windows\\x.dll", FILE_ATTRIBUTE_NORMAL, 0, kIconLibrary, u"Application Extension"},
    {"AShortcut", u"\\x.lnk", FILE_ATTRIBUTE_NORMAL, 0, kIconShortcut, u"Shortcut"},
    {"AnArchive", u"\\x.zip", FILE_ATTRIBUTE_NORMAL, 0, kIconArchive, u"ZIP Archive"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ShellFileInfoKinds, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(SystemImageLists, AreSharedAndSizedForTheirIcons) {
  SHFILEINFOW info = {};
  // With SHGFI_SYSICONINDEX the return value is the image list itself, not just a success flag,
  // hence the cast.
  const HIMAGELIST small = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(u"\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  const HIMAGELIST large = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(u"\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  // Neither a record nor a size is given, since the list comes back as the return value.
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(u"\\x.wav", 0, nullptr, 0,
                                                        SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)),
            small)
      << "one list for every caller, also without a record";
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(small, &cx, &cy));
  EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
  ASSERT_TRUE(ImageList_GetIconSize(large, &cx, &cy));
  EXPECT_EQ(cx, GetSystemMetrics(SM_CXICON));
  EXPECT_GE(ImageList_GetImageCount(small), int(kSystemIconCount));
  // A caller that destroyed the list would take it from everyone else, so the call must refuse;
  // the count on the next line also shows that the list still works.
  EXPECT_FALSE(ImageList_Destroy(small)) << "the system's lists are never destroyed";
  // One icon index is used with either list, so both must hold the same number of images.
  EXPECT_EQ(ImageList_GetImageCount(small), ImageList_GetImageCount(large));
}

TEST(ShellFileInfo, AnExistingItemIsReadFromTheFileSystem) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Recordings", nullptr));
  HANDLE file = CreateFileW(u"\\Recordings\\Memo.wav", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  SHFILEINFOW info = {};
  // Without SHGFI_USEFILEATTRIBUTES the folder is looked up, so the 0 passed as attributes plays
  // no part and the directory bit has to come from the file system.
  ASSERT_NE(SHGetFileInfoW(u"\\Recordings", 0, &info, sizeof info,
                           SHGFI_SYSICONINDEX | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME | SHGFI_SMALLICON),
            0u);
  EXPECT_EQ(info.iIcon, kIconFolder);
  EXPECT_TRUE(info.dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(std::u16string(info.szDisplayName), u"Recordings");

  info = {};
  // The directory attribute is wrong on purpose: were it believed, the icon would be the folder's.
  ASSERT_NE(SHGetFileInfoW(u"\\Recordings\\Memo.wav", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           SHGFI_ICON | SHGFI_SMALLICON | SHGFI_TYPENAME),
            0u)
      << "without SHGFI_USEFILEATTRIBUTES the given attributes do not count";
  EXPECT_EQ(info.iIcon, kIconAudio);
  ASSERT_NE(info.hIcon, nullptr);
  // An icon got through SHGFI_ICON belongs to the caller, unlike the image lists, and has to be
  // destroyed.
  EXPECT_TRUE(DestroyIcon(info.hIcon));

  EXPECT_EQ(SHGetFileInfoW(u"\\Recordings\\Gone.wav", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  EXPECT_EQ(SHGetFileInfoW(nullptr, 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  // One byte short of the record. The path and flags are otherwise good, so only the size can make
  // this fail.
  EXPECT_EQ(SHGetFileInfoW(u"\\", 0, &info, sizeof info - 1, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), 0u);
}

TEST(ShellFileInfo, ARegisteredTypeNamesItselfCutToItsFieldAndAClassNamesOneKey) {
  HKEY key = nullptr;
  DWORD made = 0;
  // The type name takes two steps: the default value of ".vrec" names a class, and the default
  // value of that class key is the description.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".vrec", 0, nullptr, 0, 0, nullptr, &key, &made), ERROR_SUCCESS);
  const std::u16string className = u"vrecfile";
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(className.c_str()),
                 static_cast<DWORD>((className.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"vrecfile", 0, nullptr, 0, 0, nullptr, &key, &made), ERROR_SUCCESS);
  const std::u16string description = u"Voice recording made on this device today";
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(description.c_str()),
                 static_cast<DWORD>((description.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);

  SHFILEINFOW info = {};
  ASSERT_NE(SHGetFileInfoW(u"\\a.VREC", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES),
            0u);
  // The description has 41 characters and the field keeps 31 and a NUL, which leaves "Voice
  // recording made on this de". The path's upper-case extension must still find the lower-case
  // key.
  EXPECT_EQ(std::u16string(info.szTypeName), description.substr(0, 31));

  // A class "name" that is a path reaches no other key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".vpath", 0, nullptr, 0, 0, nullptr, &key, &made), ERROR_SUCCESS);
  // If this were followed as a path, it would end at the vrecfile key made above and give its
  // description. The expected "VPATH File" is the fallback for an extension without a usable
  // class.
  const std::u16string path = u"vrecfile\\..\\vrecfile";
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  ASSERT_NE(SHGetFileInfoW(u"\\a.vpath", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES),
            0u);
  EXPECT_EQ(std::u16string(info.szTypeName), u"VPATH File");
}

}  // namespace
