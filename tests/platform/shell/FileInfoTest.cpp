// SHGetFileInfoW: the system image lists, the icon of each kind of item
// (also for paths that do not exist, described by their attributes), type
// names from the registrations or made from the extension.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace {

// The first images of the system lists.
enum Picture { File, Folder, OpenFolder, StorageCard, Device, Audio, Image, Document, Archive, Program };

struct KindCase {
  const char* name;
  const char16_t* path;
  DWORD attributes;
  UINT flags;
  int icon;
  const char16_t* typeName;
};

class FileInfoKinds : public testing::TestWithParam<KindCase> {};

TEST_P(FileInfoKinds, GiveTheirIconAndTypeName) {
  SHFILEINFOW info = {};
  const UINT flags = SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_SMALLICON | GetParam().flags;
  ASSERT_NE(SHGetFileInfoW(GetParam().path, GetParam().attributes, &info, sizeof info, flags), 0u);
  EXPECT_EQ(info.iIcon, GetParam().icon);
  EXPECT_EQ(std::u16string(info.szTypeName), GetParam().typeName);
}

const KindCase kKindCases[] = {
    {"TheDevice", u"\\", FILE_ATTRIBUTE_DIRECTORY, 0, Device, u"Folder"},
    {"AStorageCard", u"\\Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0, StorageCard, u"Folder"},
    {"AFolder", u"\\NonExist", FILE_ATTRIBUTE_DIRECTORY, 0, Folder, u"Folder"},
    {"AnOpenFolder", u"\\NonExist", FILE_ATTRIBUTE_DIRECTORY, SHGFI_OPENICON, OpenFolder, u"Folder"},
    {"ATemporaryFolderDeeper", u"\\a\\Temp", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY, 0, Folder, u"Folder"},
    {"Audio", u"\\My Documents\\Memo 1.WAV", FILE_ATTRIBUTE_NORMAL, 0, Audio, u"WAV File"},
    {"OggAudio", u"\\x.ogg", FILE_ATTRIBUTE_NORMAL, 0, Audio, u"OGG File"},
    {"APicture", u"\\x.jpeg", FILE_ATTRIBUTE_NORMAL, 0, Image, u"JPEG File"},
    {"AProgram", u"\\Windows\\x.exe", FILE_ATTRIBUTE_NORMAL, 0, Program, u"EXE File"},
    {"NoExtension", u"\\NonExist", FILE_ATTRIBUTE_NORMAL, 0, File, u"File"},
    {"AnUnknownExtension", u"\\x.qqq", FILE_ATTRIBUTE_NORMAL, 0, File, u"QQQ File"},
    {"ADotInAFolderName", u"\\a.b\\c", FILE_ATTRIBUTE_NORMAL, 0, File, u"File"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FileInfoKinds, testing::ValuesIn(kKindCases),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(FileInfo, TheSystemListsAreSharedAndSizedForTheirIcons) {
  SHFILEINFOW info = {};
  const HIMAGELIST small = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(u"\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
  const HIMAGELIST large = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(u"\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(small, large);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(u"\\x.wav", 0, nullptr, 0,
                                                        SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)),
            small)
      << "one list for every caller, also without a record";
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(small, &cx, &cy));
  EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
  ASSERT_TRUE(ImageList_GetIconSize(large, &cx, &cy));
  EXPECT_EQ(cx, GetSystemMetrics(SM_CXICON));
  EXPECT_GE(ImageList_GetImageCount(small), Program + 1);
  EXPECT_FALSE(ImageList_Destroy(small)) << "the system's lists are never destroyed";
  EXPECT_EQ(ImageList_GetImageCount(small), ImageList_GetImageCount(large));
}

TEST(FileInfo, AnExistingItemIsReadFromTheFileSystem) {
  ASSERT_TRUE(CreateDirectoryW(u"\\Recordings", nullptr));
  HANDLE file = CreateFileW(u"\\Recordings\\Memo.wav", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  SHFILEINFOW info = {};
  ASSERT_NE(SHGetFileInfoW(u"\\Recordings", 0, &info, sizeof info,
                           SHGFI_SYSICONINDEX | SHGFI_ATTRIBUTES | SHGFI_DISPLAYNAME | SHGFI_SMALLICON),
            0u);
  EXPECT_EQ(info.iIcon, Folder);
  EXPECT_TRUE(info.dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(std::u16string(info.szDisplayName), u"Recordings");

  info = {};
  ASSERT_NE(SHGetFileInfoW(u"\\Recordings\\Memo.wav", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                           SHGFI_ICON | SHGFI_SMALLICON | SHGFI_TYPENAME),
            0u)
      << "without SHGFI_USEFILEATTRIBUTES the given attributes do not count";
  EXPECT_EQ(info.iIcon, Audio);
  ASSERT_NE(info.hIcon, nullptr);
  EXPECT_TRUE(DestroyIcon(info.hIcon));

  EXPECT_EQ(SHGetFileInfoW(u"\\Recordings\\Gone.wav", 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  EXPECT_EQ(SHGetFileInfoW(nullptr, 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
  EXPECT_EQ(SHGetFileInfoW(u"\\", 0, &info, sizeof info - 1, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), 0u);
}

TEST(FileInfo, ARegisteredTypeNamesItselfCutToItsField) {
  HKEY key = nullptr;
  DWORD made = 0;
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
  EXPECT_EQ(std::u16string(info.szTypeName), description.substr(0, 31));
}

}  // namespace
